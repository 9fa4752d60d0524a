// Acquisition, triggering, images, callbacks and text commands.
#include "camera_control/oru_camera_control.h"

namespace oru {

bool OruCameraControl::Start() { return true; }
bool OruCameraControl::Stop() { return true; }
bool OruCameraControl::StartEx(std::uint32_t) { return true; }
std::int32_t OruCameraControl::StartTriggerAcquisition() { return 1; }
bool OruCameraControl::StopTriggerAcquisition(bool) { return true; }
bool OruCameraControl::SoftwareTrigger() { return true; }
std::uint32_t OruCameraControl::StartCommon() { return 0; }
std::uint32_t OruCameraControl::StartTriggerCommon() { return 0; }
std::uint32_t OruCameraControl::GetCameraParameter() { return 0; }
OruImage* OruCameraControl::GetPendingImage() { return nullptr; }
OruImage* OruCameraControl::GetLastPendingImage() { return nullptr; }
bool OruCameraControl::FreeAllPendingImages() { return true; }
bool OruCameraControl::FreeImage(OruImage*) { return false; }
OruColorImage* OruCameraControl::GetPendingColorImage(std::uint32_t) { return nullptr; }
OruColorImage* OruCameraControl::GetLastPendingColorImage(std::uint32_t) { return nullptr; }
bool OruCameraControl::FreeColorImage(OruColorImage*) { return false; }
bool OruCameraControl::SetTextCommand(const char*) { return true; }
bool OruCameraControl::SetTextCommandCallback(OruTextCommandCallback, void*) { return true; }
bool OruCameraControl::SetCameraControlCallback(OruCameraControlCallback, void*) { return true; }
bool OruCameraControl::SetCameraControlCallbackEx(OruCameraControlCallbackEx, void*) { return true; }
bool OruCameraControl::SetImageNotificationCallback(OruImageNotificationCallback, void*) { return true; }
bool OruCameraControl::SetImageCallback(OruImageCallback, void*) { return true; }
bool OruCameraControl::SetScratchPadCallback(OruScratchPadCallback, void*) { return false; }
bool OruCameraControl::ScratchPadPostProcessImage(OruColorImage*) { return false; }
std::uint32_t OruCameraControl::GetCameraInterfaceType() { return 0; }
std::uint32_t OruCameraControl::SendData(const void*, std::uint32_t) { return 0; }
std::uint32_t OruCameraControl::RecvData(void*, std::uint32_t, std::uint32_t) { return 0; }

}  // namespace oru
