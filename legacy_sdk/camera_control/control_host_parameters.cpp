// Host-side parameters: the ones the control answers itself.
#include <chrono>
#include <thread>

#include "camera_control/oru_camera_control.h"
#include "camera_control/parameter_names.h"
#include "camera_control/parameter_tables.h"
#include "camera_control/parameter_values.h"
#include "legacy_sdk/colour/camera_colour_facts.h"
#include "logging/oru_log.h"
#include "platform/clock.h"

namespace oru {
namespace {

// Values written to and polled from the CALC_STATE register by UpdateParameters.
constexpr std::uint32_t calc_state_requested = 1;
constexpr std::uint32_t calc_state_done = 2;
// Longest wait, in milliseconds, for the camera to report calc_state_done.
constexpr std::uint32_t calc_timeout_ms = 5000;

using Matrix = double[9];

}  // namespace

// Answers the parameters the control keeps itself or reads from its sync table. Unknown ids return
// false. The write-only id is refused before out is checked, so it logs an error even with a null
// out.
bool OruCameraControl::GetHostParameter(std::uint32_t id, std::uint64_t size, void* out)
{
    if (id == ORU_PARAM_UPDATE_PARAMETERS) {
        ORU_LOG(m_Logger, log_error, "Failed to read write-only parameter ORU_PARAM_UPDATE_PARAMETERS");
        return false;
    }
    if (out == nullptr) return false;
    switch (id) {
    case ORU_PARAM_TAP_BALANCE_ENABLE: return store_u32(out, m_TapBalance.IsEnabled() ? 1 : 0);
    case ORU_PARAM_ROI_BIN: return ReadRoiBin(size, out);
    // With no camera this still returns true but leaves out unwritten. The buffer count below
    // behaves the same way.
    case ORU_PARAM_DROPPED_FRAMES:
        if (m_Camera != nullptr) store_u32(out, m_Camera->GetDroppedFrames());
        return true;
    case ORU_PARAM_EXPOSURE_UNIT: return store_u32(out, m_ExposureUnit);
    case ORU_PARAM_NUM_IMAGE_BUFFERS:
        if (m_Camera != nullptr) store_u32(out, m_CameraState.image_buffer_count);
        return true;
    case ORU_PARAM_COLOR_FILTER_TYPE: return ReadRegisterText(CFA_TYPE, size, out, "mono");
    case ORU_PARAM_COLOR_FILTER_PHASE: return store_u32(out, oru::GetCfaPhase(m_SyncTable));
    case ORU_PARAM_COLOR_IR_FILTER_TYPE: return ReadRegisterText(IR_FILTER, size, out, "");
    case ORU_PARAM_CCM_OUTPUT_COLOR_SPACE: return ReadRegisterText(CCM_OUTPUT_COLOR_SPACE, size, out, "");
    case ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX:
    case ORU_PARAM_DEFAULT_WHITE_BALANCE_MATRIX: {
        // Sizes are in bytes: Matrix is nine doubles, so size must be at least 72.
        if (size < sizeof(Matrix)) return false;
        // An unreadable matrix reads as the identity.
        Matrix matrix;
        if (id == ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX) {
            GetCameraCorrectionMatrix(m_SyncTable, m_Logger, matrix);
        } else {
            GetDefaultWhiteBalanceMatrix(m_SyncTable, m_Logger, matrix);
        }
        return store_wide(out, size, matrix);
    }
    // Here the camera interface writes into out itself. The call fails when size is under 4 bytes
    // or there is no camera.
    case ORU_PARAM_USB_ENABLE_LED:
        return size >= sizeof(std::uint32_t) && m_Camera != nullptr &&
               m_Camera->GetUsbLedEnable(static_cast<std::uint32_t*>(out));
    case ORU_PARAM_HW_TRIGGER_ACTIVE: return store_u32(out, m_CameraState.hw_trigger_active != 0 ? 1 : 0);
    default: return false;
    }
}

// Reads the six registers in roi_bin_registers order. Fields 4 and 5 are XBin and YBin. Any failed
// read returns false before out is written.
bool OruCameraControl::ReadRoiBin(std::uint64_t size, void* out)
{
    std::uint32_t fields[6] = {};
    for (int field = 0; field < 6; ++field)
        if (!m_SyncTable.Get(roi_bin_registers[field], &fields[field])) return false;
    ORU_LOG(m_Logger, log_trace, "oru_roi_bin->XBin:%d oru_roi_bin->YBin:%d", static_cast<int>(fields[4]),
            static_cast<int>(fields[5]));
    return store_wide(out, size, fields);
}

// Ids not listed here fall to the default and are refused as read-only, including ids that
// GetHostParameter answers.
bool OruCameraControl::SetHostParameter(std::uint32_t id, const void* in)
{
    const std::uint32_t value = load_u32(in);
    switch (id) {
    case ORU_PARAM_ROI_BIN: return WriteRoiBin(in);
    case ORU_PARAM_HW_TRIGGER_ACTIVE:
        ORU_LOG(m_Logger, log_trace, "ORU_PARAM_HW_TRIGGER_ACTIVE:%d", static_cast<int>(value));
        m_CameraState.hw_trigger_active = value != 0 ? 1 : 0;
        return true;
    // For example, a value of 0 returns true even when Enable(false) reports false. A nonzero
    // value returns exactly what Enable(true) reports.
    case ORU_PARAM_TAP_BALANCE_ENABLE:
        // Turning it off always succeeds; turning it on fails on tables that are not valid.
        return m_TapBalance.Enable(value != 0) || value == 0;
    case ORU_PARAM_NUM_IMAGE_BUFFERS:
        // Without a camera, the count is dropped but true is still returned.
        if (m_Camera != nullptr) m_CameraState.image_buffer_count = value;
        return true;
    case ORU_PARAM_UPDATE_PARAMETERS: return UpdateParameters();
    default:
        ORU_LOG(m_Logger, log_information, "%s is a read-only parameter!", oru_parameter_name(id));
        return false;
    }
}

// In field order; a refused write stops the rest.
bool OruCameraControl::WriteRoiBin(const void* in)
{
    OruRoiBin roi_bin;
    // Copying the bytes out of in means its alignment does not matter.
    std::memcpy(&roi_bin, in, sizeof roi_bin);
    const std::uint32_t fields[6] = {roi_bin.XOrigin, roi_bin.YOrigin, roi_bin.XPixels,
                                     roi_bin.YPixels, roi_bin.XBin,    roi_bin.YBin};
    ORU_LOG(m_Logger, log_trace, "oru_roi_bin->XBin:%d oru_roi_bin->YBin:%d", static_cast<int>(roi_bin.XBin),
            static_cast<int>(roi_bin.YBin));
    for (int field = 0; field < 6; ++field) {
        // Fields written before a refused one stay written, so a failure can leave the region
        // partly changed.
        if (WriteParameterRegister(roi_bin_registers[field], fields[field]) != SyncTable::Write_result::written) {
            ORU_LOG(m_Logger, log_error, "***ERROR***: ORU_PARAM_ROI_BIN - writing %s failed",
                    sync_table_index_name(roi_bin_registers[field]));
            return false;
        }
    }
    return true;
}

// Asks the camera to recalculate and waits until it is done.
bool OruCameraControl::UpdateParameters()
{
    ORU_LOG(m_Logger, log_trace, "SetParameter with ID = ORU_PARAM_UPDATE_PARAMETERS");
    // Polling begins only after the request is written. Each round sleeps about 120 ms in all (100
    // ms before the read, 20 after), so the 5000 ms limit allows roughly 40 polls.
    if (!m_SyncTable.Set(CALC_STATE, calc_state_requested)) return false;
    const std::uint32_t written = platform::milliseconds();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::uint32_t state = 0;
        // A failed read is not fatal; the loop polls again until the time runs out.
        if (m_SyncTable.Get(CALC_STATE, &state) && state == calc_state_done) return true;
        // The subtraction is unsigned, so it stays correct when the millisecond counter wraps
        // between the two readings.
        if (platform::milliseconds() - written > calc_timeout_ms) {
            ORU_LOG(m_Logger, log_error, "***ERROR***: - CALC_STATE_DONE timed out, Start() failed\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace oru
