/*
 * Answers the control's calls for one camera by forwarding them to the link and to the control's
 * common face, which is kept in the shared Interface_state. Connect must succeed before start_with
 * or PrepareAcquisition do any work. start_with stops the pump, runs the set-up and restarts the
 * pump; Stop and StopTriggerAcquisition end it. Events whose handler may destroy the object go
 * through raise_as_last_step, and the code after such an event reads no member.
 */
#include "outside/camera_interface/sim_camera_interface.h"

#include "oru_sdk.h"

namespace camera_interface {

Sim_camera_interface::Sim_camera_interface(std::shared_ptr<Interface_state> state)
    : state_(std::move(state)), pump_(state_) {}

Sim_camera_interface::~Sim_camera_interface() {
    // The pump is stopped first so that no image or event starts after the handlers are cleared;
    // each set then waits for calls of the old handler on other threads.
    pump_.stop();
    state_->images.set(nullptr, nullptr);
    state_->events.set(nullptr, nullptr);
    state_->common = nullptr;
}

void Sim_camera_interface::SetCameraCommon(IOruCameraCommon* common) { state_->common = common; }

std::uint32_t Sim_camera_interface::Connect() {
    if (!kx_sim_legacy_link_plugged(state_->link.get())) return ORU_ERROR_CAMERA_COMM_FAILURE;
    connected_ = true;
    if (IOruCameraCommon* common = state_->common) common->ConnectCommon();
    return ORU_NO_ERROR;
}

std::uint32_t Sim_camera_interface::Disconnect() {
    pump_.stop();
    // Only ends the pump; it runs no StopCameraCommon and raises no event.
    connected_ = false;
    return ORU_NO_ERROR;
}

std::uint32_t Sim_camera_interface::SendData(std::uint32_t length, const void* data) {
    return kx_sim_legacy_link_send(state_->link.get(), data, length);
}

std::uint32_t Sim_camera_interface::RecvData(std::uint32_t length, void* data, std::uint32_t timeout_ms) {
    return kx_sim_legacy_link_receive(state_->link.get(), data, length, timeout_ms);
}

std::uint32_t Sim_camera_interface::Start() {
    IOruCameraCommon* common = state_->common;
    const OruCameraState* record = common ? common->GetCameraState() : nullptr;
    // Without a common face the record is null and StartCommon is picked, but start_with then
    // fails with a communication error.
    return start_with(record && record->hw_trigger_active ? &IOruCameraCommon::StartTriggerCommon
                                                          : &IOruCameraCommon::StartCommon);
}

std::uint32_t Sim_camera_interface::StartTriggerAcquisition() { return start_with(&IOruCameraCommon::StartTriggerCommon); }

std::uint32_t Sim_camera_interface::start_with(std::uint32_t (IOruCameraCommon::*set_up)()) {
    IOruCameraCommon* common = state_->common;
    if (!connected_ || !common) return ORU_ERROR_CAMERA_COMM_FAILURE;
    // Stopping first keeps images of an earlier run out of the new set-up. A failing set-up leaves
    // the pump stopped and returns its code.
    pump_.stop();
    if (const std::uint32_t code = (common->*set_up)(); code != ORU_NO_ERROR) return code;
    pump_.start();
    raise_as_last_step(event_acquisition_started);
    return ORU_NO_ERROR;
}

std::uint32_t Sim_camera_interface::Stop() {
    pump_.stop();
    const std::shared_ptr<Interface_state> state = raise_as_last_step(event_acquisition_stopped);
    // This reads the returned state, not state_. If the handler destroyed this object, its
    // destructor cleared common, so Stop returns ORU_NO_ERROR without calling StopCameraCommon.
    IOruCameraCommon* common = state->common;
    return common ? common->StopCameraCommon() : ORU_NO_ERROR;
}

bool Sim_camera_interface::StopTriggerAcquisition() {
    pump_.stop();
    raise_as_last_step(event_acquisition_stopped);
    return true;
}

std::shared_ptr<Interface_state> Sim_camera_interface::raise_as_last_step(std::int32_t id) {
    // The local copy keeps the state alive through the handler, even when the handler destroys
    // this object.
    std::shared_ptr<Interface_state> state = state_;
    state->raise(id, 0);
    return state;
}

std::uint32_t Sim_camera_interface::GetInterfaceType() { return static_cast<std::uint32_t>(state_->interface_type); }

std::uint32_t Sim_camera_interface::PrepareAcquisition(OruCameraState*) {
    IOruCameraCommon* common = state_->common;
    if (!connected_ || !common) return ORU_ERROR_CAMERA_COMM_FAILURE;
    return common->GetCameraParameter();
}

std::uint32_t Sim_camera_interface::SetImageBuffers(std::uint32_t pool_allocated, OruCameraState*) {
    return pool_allocated ? ORU_NO_ERROR : ORU_ERROR_IMAGE_BUFFER_ALLOCATION_FAILURE;
}

std::uint32_t Sim_camera_interface::SetImageGeometry(OruCameraState*, std::uint32_t height, std::uint32_t width) {
    // A zero height or width is an invalid ROI; no other limit is checked.
    return height && width ? ORU_NO_ERROR : ORU_ERROR_INVALID_ROI;
}

void Sim_camera_interface::SetFrameCount(std::uint32_t frames) { frame_count_ = frames; }

bool Sim_camera_interface::SetImageCallback(OruImageHandler handler, void* context) {
    state_->images.set(handler, context);
    return true;
}

bool Sim_camera_interface::SetEventCallback(OruEventHandler handler, void* context) {
    state_->events.set(handler, context);
    return true;
}

bool Sim_camera_interface::EnableEvents(std::uint32_t mask) {
    // raise checks this mask for each event. 0x1 passes ids 6 and 7, 0x2 passes 8 and 9, and 0x8
    // passes 0, 1 and any other id.
    state_->event_mask = mask;
    return true;
}

std::uint32_t Sim_camera_interface::AuxiliaryOperationA(std::uint32_t, std::uint32_t, void*) { return ORU_NO_ERROR; }
bool Sim_camera_interface::AuxiliaryOperationB(std::uint32_t, std::uint32_t, void*) { return true; }

// Counted by the pump: images that found no fitting pool image, plus frame numbers the camera
// skipped.
std::uint32_t Sim_camera_interface::GetDroppedFrames() { return state_->dropped; }

float Sim_camera_interface::GetAuxiliaryValueA() { return pump_.rate(); }
float Sim_camera_interface::GetAuxiliaryValueB() { return 0.0f; }
float Sim_camera_interface::GetAuxiliaryValueC() { return 0.0f; }
float Sim_camera_interface::GetAuxiliaryValueD() { return 0.0f; }

bool Sim_camera_interface::GetUsbLedEnable(std::uint32_t* enabled) {
    int on = 0;
    // Returns false for interfaces other than USB, for a null pointer, or when the simulator gives
    // no LED state.
    if (state_->interface_type != CAMERA_TYPE_USB || !enabled || !kx_sim_legacy_link_led(state_->link.get(), &on))
        return false;
    *enabled = static_cast<std::uint32_t>(on);
    return true;
}

bool Sim_camera_interface::SetUsbLedEnable(bool enabled) {
    return state_->interface_type == CAMERA_TYPE_USB && kx_sim_legacy_link_set_led(state_->link.get(), enabled ? 1 : 0);
}

void Sim_camera_interface::SetCameraControl(OruCamera* control) { control_ = control; }
OruCamera* Sim_camera_interface::GetCameraControl() { return control_; }

}  // namespace camera_interface
