// The camera-interface object of the stand-in libraries: one simulated legacy
// camera reached through its link. Datagrams go straight through; connecting
// runs the control's ConnectCommon; starting runs StartCommon (or
// StartTriggerCommon when the state record says the hardware trigger is
// active) and then the image pump; stopping ends the pump and runs
// StopCameraCommon. Codes are the control's ORU_ERROR_* values.
// Thread contract: the control calls from application threads; the pump and
// the library's connection events run on their own threads and share only
// the Interface_state.
#pragma once

#include <atomic>
#include <memory>

#include "oru_camera_interface.h"
#include "outside/camera_interface/image_pump.h"
#include "outside/camera_interface/interface_state.h"

namespace camera_interface {

class Sim_camera_interface final : public ICameraInterface {
public:
    explicit Sim_camera_interface(std::shared_ptr<Interface_state> state);
    // Stops the pump and takes the handlers away (waiting for calls in progress on other threads).
    ~Sim_camera_interface();

    const std::shared_ptr<Interface_state>& state() const { return state_; }

    void SetCameraCommon(IOruCameraCommon* common) override;
    std::uint32_t Connect() override;
    std::uint32_t Disconnect() override;
    std::uint32_t SendData(std::uint32_t length, const void* data) override;
    std::uint32_t RecvData(std::uint32_t length, void* data, std::uint32_t timeout_ms) override;
    std::uint32_t Start() override;
    std::uint32_t Stop() override;
    std::uint32_t GetInterfaceType() override;
    std::uint32_t PrepareAcquisition(OruCameraState* state) override;
    std::uint32_t SetImageBuffers(std::uint32_t pool_allocated, OruCameraState* state) override;
    std::uint32_t SetImageGeometry(OruCameraState* state, std::uint32_t height, std::uint32_t width) override;
    void SetFrameCount(std::uint32_t frames) override;
    bool SetImageCallback(OruImageHandler handler, void* context) override;
    bool SetEventCallback(OruEventHandler handler, void* context) override;
    bool EnableEvents(std::uint32_t mask) override;
    std::uint32_t AuxiliaryOperationA(std::uint32_t operation, std::uint32_t value, void* data) override;
    std::uint32_t GetDroppedFrames() override;
    float GetAuxiliaryValueA() override;
    float GetAuxiliaryValueB() override;
    float GetAuxiliaryValueC() override;
    float GetAuxiliaryValueD() override;
    std::uint32_t StartTriggerAcquisition() override;
    bool StopTriggerAcquisition() override;
    bool AuxiliaryOperationB(std::uint32_t operation, std::uint32_t value, void* data) override;
    bool GetUsbLedEnable(std::uint32_t* enabled) override;
    bool SetUsbLedEnable(bool enabled) override;
    void SetCameraControl(OruCamera* control) override;
    OruCamera* GetCameraControl() override;

private:
    // Runs the control's start set-up, then the pump; a code.
    std::uint32_t start_with(std::uint32_t (IOruCameraCommon::*set_up)());
    // Raises an event whose handler may destroy this object (the application
    // closing the SDK from its callback): the caller touches no member after
    // it, only the shared state it answers.
    std::shared_ptr<Interface_state> raise_as_last_step(std::int32_t id);

    const std::shared_ptr<Interface_state> state_;
    Image_pump pump_;
    std::atomic<bool> connected_{false};
    std::atomic<OruCamera*> control_{nullptr};
    std::atomic<std::uint32_t> frame_count_{0};
};

}  // namespace camera_interface
