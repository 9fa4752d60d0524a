// Starting and stopping acquisition, free-running and triggered, and the
// trigger wiring the camera is told by text commands.
#include <chrono>
#include <cstring>
#include <thread>

#include "camera_control/interface_types.h"
#include "camera_control/oru_camera_control.h"
#include "logging/oru_log.h"
#include "platform/clock.h"

namespace oru {
namespace {

// CALC_STATE reads this once the camera has finished the calculation that writing 1 to it starts;
// AwaitCalculation polls for it.
constexpr std::uint32_t calculation_done = 2;
// How long AwaitCalculation keeps polling, counted from before its first read.
constexpr std::uint32_t calculation_budget_ms = 5000;
// Writes after the first failed one: WriteWithRetries makes at most four, logging attempts
// numbered 2 to 4 with 100 ms between them.
constexpr int write_retries = 3;

void pause_ms(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Cameras from revision 2 on, other than the K471, take the Camera Link
// trigger line besides the auxiliary input.
bool new_trigger_wiring(const OruCameraState& state)
{
    // Only the first character of the revision is compared, so a revision beginning with '2' or
    // any later character counts; the model is matched on its first four characters.
    return state.firmware_revision[0] >= '2' && std::strncmp(state.model, "K471", 4) != 0;
}

}  // namespace

// Stops a camera still running, starts it through the library, then writes 2 to CAMERA_STATE: with
// retries on Camera Link or USB, once on Ethernet, and not at all on other interfaces, which count
// as started.
bool OruCameraControl::Start()
{
    // Counted as a call in progress for its whole run, so a destroy on another thread waits for it
    // or leaves the control to it.
    const Frame frame(*this);
    if (m_Camera == nullptr) return false;
    if (!StopBeforeStart() || Destroyed()) return false;
    const std::uint32_t code = m_Camera->Start();
    // The control may have been marked for destruction while the library call ran; from then on
    // nothing more is written to it.
    if (Destroyed()) return false;
    m_LastError = code;
    if (m_LastError != 0) return false;
    const std::uint32_t type = m_Camera->GetInterfaceType();
    bool started = true;
    if (is_link_or_usb(type))
        started = WriteWithRetries(CAMERA_STATE, 2,
                                   "***ERROR***: OruCameraControl::Start() - m_SyncTable.Set(CAMERA_STATE, 2) failed - "
                                   "retry attempt #%d\n");
    else if (type == CAMERA_TYPE_ORU_ETHERNET)
        started = m_SyncTable.Set(CAMERA_STATE, 2u);
    if (!started) {
        // The camera may have heard the start all the same: it is stopped, and
        // when that fails the next start stops it first.
        if (m_Camera->Stop() != 0) m_Acquiring = true;
        // The failed write is reported as a communication failure whatever the stop returned.
        m_LastError = ORU_ERROR_CAMERA_COMM_FAILURE;
        return false;
    }
    m_Acquiring = true;
    return true;
}

bool OruCameraControl::Stop()
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return false;
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::Stop() calling m_Camera->Stop()");
    // Cleared before the library call and set again on failure, so a control whose stop failed
    // still counts as acquiring.
    m_Acquiring = false;
    const std::uint32_t code = m_Camera->Stop();
    // The code is kept only while the control is not being destroyed; it decides the result either
    // way.
    if (!Destroyed()) m_LastError = code;
    // The camera may still run after a failed stop: the next start stops it first.
    if (code != 0) m_Acquiring = true;
    return code == 0;
}

// A running camera keeps the format it was started with until it is
// stopped: a start while acquiring stops it first, so that the camera takes
// up the geometry the host builds.
bool OruCameraControl::StopBeforeStart()
{
    // A control that never started, or whose last stop succeeded, starts straight away.
    if (!m_Acquiring) return true;
    ORU_LOG(m_Logger, log_trace, "acquiring: stopping the camera before the start");
    return Stop();
}

bool OruCameraControl::StartEx(std::uint32_t option)
{
    const Frame frame(*this);
    // The auxiliary operation runs only after a successful start on a control not being destroyed;
    // either failure gives false.
    return Start() && !Destroyed() && AuxiliaryOperationB(option, 0, nullptr);
}

bool OruCameraControl::WriteWithRetries(int index, std::uint32_t value, const char* retry_line)
{
    // First write; the loop adds write_retries more. Example: failing twice and passing on the
    // third write logs attempts #2 and #3 and pauses 200 ms in all.
    if (m_SyncTable.Set(index, value)) return true;
    for (int attempt = 2; attempt < 2 + write_retries; ++attempt) {
        ORU_LOG(m_Logger, log_error, retry_line, attempt, __LINE__);
        pause_ms(100);
        if (m_SyncTable.Set(index, value)) return true;
    }
    return false;
}

bool OruCameraControl::AwaitCalculation(bool pause_before_reads)
{
    // A round is an optional 100 ms pause, one read and a 20 ms pause; with both pauses a round
    // takes about 120 ms, so the 5000 ms budget allows about forty reads.
    const std::uint32_t began = platform::milliseconds();
    for (;;) {
        if (pause_before_reads) pause_ms(100);
        std::uint32_t state = 0;
        const bool read = m_SyncTable.Get(CALC_STATE, &state);
        // A failed read is logged, but the loop goes on until the budget runs out.
        if (!read) ORU_LOG(m_Logger, log_error, "***ERROR***: m_SyncTable.Get(CALC_STATE) failed - halting");
        pause_ms(20);
        if (read && state == calculation_done) return true;
        // Checked after the done test, so a read that sees the calculation finished still returns
        // true even past the budget.
        if (platform::milliseconds() - began > calculation_budget_ms) {
            ORU_LOG(m_Logger, log_error, "***ERROR***: the camera did not finish its calculation in %d ms",
                    static_cast<int>(calculation_budget_ms));
            return false;
        }
    }
}

std::uint32_t OruCameraControl::CalculationWait(bool pause_before_reads)
{
    // Ethernet cameras have CALC_STATE cleared to 0 before the 1 that starts the calculation. Any
    // failed write, or a calculation not done in time, gives 1; success gives 0.
    if (m_Camera->GetInterfaceType() == CAMERA_TYPE_ORU_ETHERNET && !m_SyncTable.Set(CALC_STATE, 0u)) return 1;
    if (!m_SyncTable.Set(CALC_STATE, 1u)) return 1;
    return AwaitCalculation(pause_before_reads) ? 0 : 1;
}

std::uint32_t OruCameraControl::UpdatePool()
{
    OruCameraState& state = m_CameraState;
    // The pool takes the shape PrepareStart copied into the pool fields.
    m_ImageManager.SetImageFormat(state.pool_width, state.pool_height, state.pool_bits_per_pixel,
                                  state.pool_bytes_per_pixel);
    const std::uint32_t allocation = m_ImageManager.AllocateImages(static_cast<int>(state.image_buffer_count));
    // Stamped geometries are kept only for images the pool still holds after the allocation.
    m_CaptureGeometries.keep_only(m_ImageManager.HeldImages());
    // The interface is told 1 when the allocation succeeded and 0 when it failed; its answer
    // becomes the last error either way.
    m_LastError = m_Camera->SetImageBuffers(allocation == 0 ? 1 : 0, &state);
    // An allocation failure takes precedence over the interface's code.
    return allocation != 0 ? allocation : m_LastError.load();
}

// What both starts do before the trigger set-up: the camera's calculation,
// its geometry, and the pool shaped to it. 0 or the code that ends the start.
std::uint32_t OruCameraControl::PrepareStart(bool pause_before_calc_reads)
{
    // The calculation runs first, then the library reads the resulting state into m_CameraState,
    // and only then is the pool shaped to it.
    if (CalculationWait(pause_before_calc_reads) != 0) return ORU_ERROR_CAMERA_COMM_FAILURE;
    m_LastError = m_Camera->PrepareAcquisition(&m_CameraState);
    if (m_LastError != 0) return m_LastError;

    OruCameraState& state = m_CameraState;
    state.pool_width = state.image_width;
    state.pool_height = state.image_height;
    state.pool_bits_per_pixel = state.bits_per_pixel;
    state.pool_bytes_per_pixel = state.bytes_per_pixel;
    // Example: a 1024 by 512 image at 2 bytes per pixel gives 524288 pixels and 1048576 bytes per
    // image.
    state.pool_pixels_per_image = state.pool_width * state.pool_height;
    state.pool_bytes_per_image = state.pool_bytes_per_pixel * state.pool_pixels_per_image;
    // Height is passed before width.
    m_LastError = m_Camera->SetImageGeometry(&state, state.pool_height, state.pool_width);
    if (m_LastError != 0) return m_LastError;
    return UpdatePool();
}

std::uint32_t OruCameraControl::StartCommon()
{
    platform::TimerResolution resolution;
    if (const std::uint32_t code = PrepareStart(true); code != 0) return code;
    // Kept as the last error but does not end this start; the trigger set-up below runs
    // regardless.
    m_LastError = UpdateImageAvgBuffer();

    const std::uint32_t type = m_Camera->GetInterfaceType();
    // Any nonzero state value counts as active.
    const bool active = m_CameraState.hw_trigger_active != 0;
    if (is_link_or_usb(type)) {
        ORU_LOG(m_Logger, log_trace,
                active ? "CAMERA_TYPE_USB or CAMERA_LINK - Calling EnableHWTrigger(true)"
                       : "CAMERA_TYPE_USB or CAMERA_LINK - Calling EnableHWTrigger(false)");
        EnableHWTrigger(active);
    } else if (type == CAMERA_TYPE_ORU_ETHERNET) {
        ORU_LOG(m_Logger, log_trace,
                active ? "CAMERA_TYPE_ORU_ETHERNET - Calling EnableHWTrigger(true)"
                       : "CAMERA_TYPE_ORU_ETHERNET - Calling EnableHWTrigger(false)");
        EnableHWTrigger(active);
        // Only Ethernet cameras are armed here, and only when the hardware trigger is active.
        if (active) SendText("arm\r\n");
    }
    // 0 whatever the trigger set-up did: its text commands report nothing back here.
    return 0;
}

std::uint32_t OruCameraControl::ReadTriggerPolarity()
{
    std::uint32_t polarity = 0;
    // A failed read leaves 0, which selects the hi commands in the callers.
    m_SyncTable.Get(HW_TRIG_POLARITY, &polarity);
    return polarity;
}

bool OruCameraControl::EnableHWTrigger(bool enable)
{
    ORU_LOG(m_ImplLogger, log_trace, "enable:%d", enable ? 1 : 0);
    // Disabling goes back to software triggering with both hardware inputs off; the answer is true
    // even when the source write fails.
    if (!enable) {
        if (!m_SyncTable.Set(HW_TRIG_SOURCE, 0u))
            ORU_LOG(m_ImplLogger, log_error, "***ERROR***: SyncTable.Set(HW_TRIG_SOURCE, 0) failed");
        for (const char* command : {"trig sw on\r\n", "trig cl off\r\n", "trig a off\r\n"}) SendText(command);
        return true;
    }
    if (new_trigger_wiring(m_CameraState)) {
        ORU_LOG(m_ImplLogger, log_trace, "Turning trig sw off, and trig cl/a on");
        for (const char* command : {"trig sw off\r\n", "trig cl on\r\n", "trig a on\r\n"}) SendText(command);
        // A nonzero polarity selects lo on both lines; 0, or a failed read, selects hi.
        const bool low = ReadTriggerPolarity() != 0;
        SendText(low ? "trig cl lo\r\n" : "trig cl hi\r\n");
        SendText(low ? "trig a lo\r\n" : "trig a hi\r\n");
        return true;
    }
    // Older wiring: only the auxiliary input is turned on and given the polarity.
    SendText("trig sw off\r\n");
    SendText("trig a on\r\n");
    SendText(ReadTriggerPolarity() != 0 ? "trig a lo\r\n" : "trig a hi\r\n");
    return true;
}

std::uint32_t OruCameraControl::StartTriggerCommon()
{
    platform::TimerResolution resolution;
    // No pause before the calculation reads here, unlike StartCommon, and a failed averaging
    // buffer update ends this start.
    if (const std::uint32_t code = PrepareStart(false); code != 0) return code;
    m_LastError = UpdateImageAvgBuffer();
    if (m_LastError != 0) return m_LastError;

    const std::uint32_t type = m_Camera->GetInterfaceType();
    if (is_link_or_usb(type)) {
        ORU_LOG(m_Logger, log_trace, "CAMERA_TYPE_USB or CAMERA_TYPE_ORU_FRAMEGRABBER\n");
        ORU_LOG(m_ImplLogger, log_trace, "CAMERA_TYPE_USB or CAMERA_TYPE_ORU_FRAMEGRABBER\n");
        // Interfaces other than these two get no trigger set-up, and the start still returns 0.
        SetUpTriggeredLinkOrUsb(type);
    } else if (type == CAMERA_TYPE_ORU_ETHERNET) {
        ORU_LOG(m_Logger, log_trace, "CAMERA_TYPE_ORU_ETHERNET\n");
        SetUpTriggeredEthernet();
    }
    return 0;
}

void OruCameraControl::SetUpTriggeredLinkOrUsb(std::uint32_t type)
{
    // Hardware trigger inactive: the source goes back to 0 and software triggering is turned on.
    if (m_CameraState.hw_trigger_active == 0) {
        if (!m_SyncTable.Set(HW_TRIG_SOURCE, 0u))
            ORU_LOG(m_Logger, log_error, "***ERROR***: SyncTable.Set(HW_TRIG_SOURCE, HW_TRIG_CL) failed\n");
        SendText("trig sw on\r\n");
        SendText("trig cl off\r\n");
        return;
    }
    // The calculation runs again before the trigger lines are set; a failed write or wait is
    // logged but does not stop the set-up.
    WriteWithRetries(CALC_STATE, 1,
                     "***ERROR***: m_SyncTable.Set(CALC_STATE, 1) failed - retry attempt #%d (line %d)\n");
    AwaitCalculation(true);
    std::uint32_t mode = 0;
    if (!m_SyncTable.Get(OP_MODE, &mode)) ORU_LOG(m_Logger, log_error, "***ERROR***: m_SyncTable.Get(OP_MODE) failed");
    // Only USB cameras have software triggering and the auxiliary input changed; a Camera Link
    // frame grabber gets its Camera Link line only.
    const bool usb = type == CAMERA_TYPE_USB;
    if (usb)
        for (const char* command : {"trig sw off\r\n", "trig cl on\r\n", "trig a on\r\n"}) SendText(command);
    else
        SendText("trig cl on\r\n");
    // Here only a polarity of exactly 1 selects low; any other value, or a failed read, selects
    // hi.
    const bool low = ReadTriggerPolarity() == 1;
    SendText(low ? "trig cl low\r\n" : "trig cl hi\r\n");
    if (usb) SendText(low ? "trig a lo\r\n" : "trig a hi\r\n");
}

void OruCameraControl::SetUpTriggeredEthernet()
{
    const OruCameraState& state = m_CameraState;
    if (state.hw_trigger_active == 0) {
        ORU_LOG(m_Logger, log_trace, "m_HWTriggerEnabled is false\n");
        // From revision 2 on, models whose name does not begin with '1' reset the source and
        // switch the Camera Link line off; other cameras switch the auxiliary input off.
        if (state.firmware_revision[0] >= '2' && state.model[0] != '1') {
            if (!m_SyncTable.Set(HW_TRIG_SOURCE, 0u))
                ORU_LOG(m_Logger, log_error, "***ERROR***: SyncTable.Set(HW_TRIG_SOURCE, 0) failed");
            SendText("trig cl off\r\n");
        } else {
            SendText("trig a off\r\n");
        }
        ORU_LOG(m_Logger, log_trace, "m_HWTriggerEnabled is false\n");
        // Software triggering is turned on in both cases.
        SendText("trig sw on\r\n");
        return;
    }
    ORU_LOG(m_Logger, log_trace, "m_HWTriggerEnabled is true\n");
    SendText("trig sw off\r\n");
    std::uint32_t polarity = 0;
    if (new_trigger_wiring(state)) {
        ORU_LOG(m_Logger, log_trace, "turning on trig cl");
        SendText("trig cl on\r\n");
        SendText("trig a on\r\n");
        polarity = ReadTriggerPolarity();
        SendText(polarity != 0 ? "trig cl lo\r\n" : "trig cl hi\r\n");
    } else {
        // Cameras wired to the auxiliary trigger input only.
        ORU_LOG(m_Logger, log_trace, "turning on trig a");
        SendText("trig a on\r\n");
        polarity = ReadTriggerPolarity();
    }
    // The auxiliary polarity is set on both wirings, from the value read in the branch taken.
    SendText(polarity != 0 ? "trig a lo\r\n" : "trig a hi\r\n");
    char reply[256] = {};
    // Unlike the arm in StartCommon, this one keeps the camera's reply in a 256-byte buffer for
    // the log.
    SendText("arm\r\n", reply, sizeof reply);
    ORU_LOG(m_Logger, log_trace, "arm returned %s\n", reply);
}

const char* OruCameraControl::CameraCommand(const char* text)
{
    ORU_LOG(m_ImplLogger, log_trace, " ENTER - cmd:%s", text != nullptr ? text : "(null)");
    // Only text beginning with cam. is handled; anything else gives nullptr. The result points
    // into the caller's text just past the prefix, whether or not a command was sent.
    if (text == nullptr || std::strncmp(text, "cam.", 4) != 0) return nullptr;
    const char* rest = text + 4;
    struct Known {
        const char* name;
        const char* sent;
    };
    static constexpr Known known[] = {
        {"calc", "calc \r\n"}, {"arm", "arm \r\n"}, {"stop", "stop \r\n"}, {"trig sw on", "trig sw on \r\n"}};
    // The rest may be a shortened name: "cam." alone is "calc".
    const std::size_t length = std::strlen(rest);
    for (const Known& command : known) {
        // Only as many characters as the rest holds are compared, so the rest matches any name it
        // begins, and the first match in the list is sent: cam.ar sends arm, cam.trig sends trig
        // sw on, and an unknown rest sends nothing.
        if (std::strncmp(command.name, rest, length) != 0) continue;
        char reply[256] = {};
        // At most one command is sent, and its reply is logged.
        SendText(command.sent, reply, sizeof reply);
        ORU_LOG(m_ImplLogger, log_trace, "recieved \"%s\" as response to %s command", reply, command.name);
        break;
    }
    return rest;
}

void OruCameraControl::SendStartCommands()
{
    // Sent in this order: calc, then software triggering, then arm.
    CameraCommand("cam.calc");
    CameraCommand("cam.trig sw on");
    CameraCommand("cam.arm");
}

// 1 on success and 0 on any failure, with the cause in the last error when one was recorded.
std::int32_t OruCameraControl::StartTriggerAcquisition()
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return 0;
    if (!StopBeforeStart() || Destroyed()) return 0;
    const std::uint32_t code = m_Camera->StartTriggerAcquisition();
    if (Destroyed()) return 0;
    m_LastError = code;
    if (m_LastError != 0) return 0;
    // Only Camera Link and USB cameras are told the trigger state; a failed write undoes the
    // library's start and is reported as a communication failure.
    if (is_link_or_usb(m_Camera->GetInterfaceType()) && !m_SyncTable.Set(TRIGGER_STATE, 1u)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: m_SyncTable.Set(TRIGGER_STATE, 1) failed");
        m_Camera->StopTriggerAcquisition();
        m_LastError = ORU_ERROR_CAMERA_COMM_FAILURE;
        return 0;
    }
    SendStartCommands();
    m_Acquiring = true;
    return 1;
}

bool OruCameraControl::StopTriggerAcquisition(bool restart)
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return false;
    // The camera is told to stop before the library stops acquisition; m_Acquiring comes back when
    // the library stop fails.
    CameraCommand("cam.stop");
    m_Acquiring = false;
    const bool stopped = m_Camera->StopTriggerAcquisition();
    if (!stopped) m_Acquiring = true;
    // Without a restart, the library stop's result is the answer.
    if (!restart) return stopped;
    // The camera re-armed takes up the parameters as they are now: the host's
    // geometry and pool are built again, as for any start.
    return stopped && !Destroyed() && StartTriggerAcquisition() == 1;
}

bool OruCameraControl::SoftwareTrigger()
{
    const Frame frame(*this);
    // Writes 1 to SW_TRIG; true only when there is a camera and the write succeeds.
    return m_Camera != nullptr && m_SyncTable.Set(SW_TRIG, 1u);
}

}  // namespace oru
