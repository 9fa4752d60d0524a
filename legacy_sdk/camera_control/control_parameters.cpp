// Parameters by ORU_PARAM_* id.
#include "camera_control/oru_camera_control.h"

namespace oru {

std::uint32_t OruCameraControl::GetDataTypeSize(std::uint32_t) { return 0; }
bool OruCameraControl::GetParameter(std::uint32_t, std::uint64_t, void*) { return true; }
std::uint32_t OruCameraControl::GetParameterU32(std::uint32_t) { return 0; }
bool OruCameraControl::SetParameterU32(std::uint32_t, std::uint32_t) { return true; }
bool OruCameraControl::SetParameter(std::uint32_t, const void*) { return true; }
bool OruCameraControl::RewriteExposureTime() { return true; }

}  // namespace oru
