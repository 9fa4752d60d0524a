// The camera state record as a start needs it: geometry, readout window, bin
// factors and exposure, read from the register table.
#include <algorithm>

#include "camera_control/oru_camera_control.h"
#include "camera_control/readout_window.h"
#include "logging/oru_log.h"

namespace oru {

// Refreshes m_CameraState from the register table and returns 0 when done. It returns
// ORU_ERROR_INVALID_BINNING when V_BIN is 0 and ORU_ERROR_INVALID_ROI when the bin leaves no
// pixel.
std::uint32_t OruCameraControl::GetCameraParameter()
{
    OruCameraState& state = m_CameraState;
    // A failed read leaves its field as it was.
    const auto read = [this](int index, std::uint32_t& field) {
        // Returns true on a good read; on a failure it logs and returns false, so callers can tie
        // a derived value to that read's success.
        if (m_SyncTable.Get(index, &field)) return true;
        ORU_LOG(m_Logger, log_error,
                "***ERROR***: OruCameraControlImpl::GetCameraParameter() - m_SyncTable.Get() failed\n");
        return false;
    };
    // Receives CLOCK_SPEED_VAL and FRAME_COUNT, which are read and then thrown away.
    std::uint32_t unused = 0;
    read(H_SIZE, state.sensor_width);
    read(V_SIZE, state.sensor_height);
    // Clock index 1 gives 40 MHz and any other index gives 20. A failed read keeps the previous
    // rate.
    if (read(CLOCK_SPEED_IDX, state.readout_clock_index)) state.readout_rate_mhz = state.readout_clock_index == 1 ? 40 : 20;
    read(CLOCK_SPEED_VAL, unused);
    read(H_BIN, state.x_bin);
    read(V_BIN, state.y_bin);
    read(H_ROI_ORIGIN, state.x_origin);
    read(V_ROI_ORIGIN, state.y_origin);
    read(H_ROI_PIXELS, state.x_pixels);
    read(V_ROI_PIXELS, state.y_pixels);
    read(FRAME_COUNT, unused);
    // The new bit depth reaches both pipelines only when the read succeeds.
    if (read(BITS_PER_PIXEL, state.bits_per_pixel))
        for (ColorPipeline* pipeline : {&m_CameraPipeline, &m_ScratchPadPipeline})
            pipeline->SetInputBitDepth(state.bits_per_pixel);
    read(BYTES_PER_PIXEL, state.bytes_per_pixel);
    std::uint32_t taps_index = 0;
    // Index 1 gives 2 taps, index 2 gives 4, and any other index gives 1 (index 0 gives 1 tap).
    if (read(SENSOR_TAPS_IDX, taps_index)) state.taps = taps_index == 1 ? 2 : taps_index == 2 ? 4 : 1;
    const std::uint32_t type = m_Camera->GetInterfaceType();
    // Only the framegrabber reads V_RO_LINES here; the quad-tap branch below reads it again for
    // framegrabber and USB.
    if (type == CAMERA_TYPE_ORU_FRAMEGRABBER) read(V_RO_LINES, state.readout_lines);

    // Checked before the division below so a zero bin never divides.
    if (state.y_bin == 0) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: V_BIN is 0, the image height is undefined");
        return ORU_ERROR_INVALID_BINNING;
    }
    state.image_width = state.sensor_width;
    // Integer division drops the remainder: 1001 rows at bin 2 give 500. The width is the full
    // sensor width, not x_pixels.
    state.image_height = state.y_pixels / state.y_bin;

    // On Ethernet, x1 takes x_pixels itself and y runs from 0 to the binned height. Other
    // interfaces use absolute corners, for example origin 100 and 200 pixels give x1 = 300.
    if (type == CAMERA_TYPE_ORU_ETHERNET) {
        state.readout_x0 = state.x_origin;
        state.readout_y0 = 0;
        state.readout_x1 = state.x_pixels;
        state.readout_y1 = state.image_height;
    } else {
        state.readout_x0 = state.x_origin;
        state.readout_y0 = state.y_origin;
        state.readout_x1 = state.x_origin + state.x_pixels;
        state.readout_y1 = state.y_origin + state.y_pixels;
    }
    if ((type == CAMERA_TYPE_ORU_FRAMEGRABBER || type == CAMERA_TYPE_USB) && state.taps == 4) {
        // The image is the band about the sensor's middle that holds the region.
        read(V_RO_LINES, state.readout_lines);
        const Line_window lines = quad_tap_lines(state.sensor_height, state.readout_y0, state.readout_y1, state.y_bin,
                                                 state.readout_lines);
        state.readout_y0 = lines.y0;
        state.readout_y1 = lines.y1;
        // Both the region height and the image height become the line count read from V_RO_LINES.
        state.y_pixels = state.readout_lines;
        state.image_height = state.readout_lines;
    }

    state.readout_window_head = 1;
    std::uint32_t horizontal = 1;
    // Uses H_BIN's target value, not its current value; if the call fails, horizontal stays 1.
    m_SyncTable.GetTargetValue(H_BIN, &horizontal);
    // Raised to at least 1, so a target of 0 counts as bin 1.
    state.horizontal_factor = std::max<std::uint32_t>(horizontal, 1);
    // A bin wider than the region leaves no pixel, whichever way it bins.
    if (state.image_height == 0 || state.horizontal_factor > std::min(state.x_pixels, state.sensor_width)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: a bin of %u x %u is larger than the region of %u x %u",
                static_cast<unsigned>(state.horizontal_factor), static_cast<unsigned>(state.y_bin),
                static_cast<unsigned>(state.x_pixels), static_cast<unsigned>(state.y_pixels));
        return ORU_ERROR_INVALID_ROI;
    }

    // Truncates: 2500 us gives 2 ms.
    if (read(EXPOSURE_TIME, state.exposure_us)) state.exposure_ms = state.exposure_us / 1000;
    if (type == CAMERA_TYPE_ORU_ETHERNET && state.taps > 1)
        m_TapBalance.SetBitsPerPixel(static_cast<int>(state.bits_per_pixel));
    // Reached only after both checks pass, so an error return publishes nothing.
    m_CaptureGeometries.publish(capture_geometry_of(state));
    return 0;
}

}  // namespace oru
