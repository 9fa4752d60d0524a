// A camera-interface object that answers every operation but the datagram
// pair with success and does nothing: the base of the tests' datagram fakes.
#pragma once

#include "oru_camera_interface.h"

// Every operation besides the datagram pair answers success and keeps nothing: counts and codes
// are 0 and flags true. Scripted_camera and Link_camera add SendData and RecvData on top.
class Idle_camera_interface : public ICameraInterface {
public:
    void SetCameraCommon(IOruCameraCommon*) override {}
    // Connect, Start and their pairs succeed at once and hold no state, so they may be called in
    // any order or repeatedly.
    std::uint32_t Connect() override { return 0; }
    std::uint32_t Disconnect() override { return 0; }
    std::uint32_t Start() override { return 0; }
    std::uint32_t Stop() override { return 0; }
    // Always USB, even under a Link_camera whose link is of another type.
    std::uint32_t GetInterfaceType() override { return CAMERA_TYPE_USB; }
    std::uint32_t PrepareAcquisition(OruCameraState*) override { return 0; }
    std::uint32_t SetImageBuffers(std::uint32_t, OruCameraState*) override { return 0; }
    std::uint32_t SetImageGeometry(OruCameraState*, std::uint32_t, std::uint32_t) override { return 0; }
    void SetFrameCount(std::uint32_t) override {}
    // The handler is accepted but not kept, so no image or event ever reaches it.
    bool SetImageCallback(OruImageHandler, void*) override { return true; }
    bool SetEventCallback(OruEventHandler, void*) override { return true; }
    bool EnableEvents(std::uint32_t) override { return true; }
    std::uint32_t AuxiliaryOperationA(std::uint32_t, std::uint32_t, void*) override { return 0; }
    std::uint32_t GetDroppedFrames() override { return 0; }
    // The four auxiliary values all read 0.
    float GetAuxiliaryValueA() override { return 0; }
    float GetAuxiliaryValueB() override { return 0; }
    float GetAuxiliaryValueC() override { return 0; }
    float GetAuxiliaryValueD() override { return 0; }
    std::uint32_t StartTriggerAcquisition() override { return 0; }
    bool StopTriggerAcquisition() override { return true; }
    bool AuxiliaryOperationB(std::uint32_t, std::uint32_t, void*) override { return true; }
    bool GetUsbLedEnable(std::uint32_t*) override { return true; }
    bool SetUsbLedEnable(bool) override { return true; }
    void SetCameraControl(OruCamera*) override {}
    // Always null, since SetCameraControl drops its pointer.
    OruCamera* GetCameraControl() override { return nullptr; }
};
