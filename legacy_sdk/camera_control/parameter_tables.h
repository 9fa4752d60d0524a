// How each ORU_PARAM_* id is answered: by a register of the camera's register
// table, by the control itself (host-side), or not at all.
#pragma once

#include <cstdint>

#include "oru_sdk.h"
#include "register_table/sync_table_types.h"

namespace oru {

// Translation value of a parameter the control answers itself.
constexpr std::int32_t host_side_parameter = 1;
// Translation value of an unsupported parameter.
constexpr std::int32_t unsupported_parameter = -1;

// Register-table index, host_side_parameter or unsupported_parameter, by id.
constexpr std::int32_t parameter_translation[ORU_MAX_PARAMS] = {
    -1, -1, HOST_PORT_PROTOCOL, FW_VERSION, HW_VERSION, HW_MODEL, SERIAL_NUMBER, CAMERA_STATE, EXPOSURE_STATE,
    TRIGGER_STATE, host_side_parameter, EXPOSURE_TIME, EXPOSURE_ACTUAL, H_SIZE, V_SIZE, host_side_parameter,
    FRAME_COUNT, CURRENT_FRAME, OP_MODE, CDS_GAIN_IDX, VGA_GAIN, VGA_GAIN, OB_LEVEL, -1, CLOCK_SPEED_IDX,
    CLOCK_SPEED_VAL, FRAME_TIME, FRAME_RATE, COOLING_MODE, -1, SENSOR_TEMP, QX_OPTION_MODE, TURBO_MODE,
    H_ROI_ORIGIN, V_ROI_ORIGIN, H_ROI_PIXELS, V_ROI_PIXELS, H_BIN, V_BIN, -1, -1, SENSOR_TAPS_IDX,
    SENSOR_TAPS_VAL, TDI_TRIGGERS, TDI_LINESHIFTS, TDI_TRIM_MODE, TDI_TRIM_LINES, CAMERA_NAME, CDS_GAIN_VAL,
    PIXEL_SIZE, BITS_PER_PIXEL, BYTES_PER_PIXEL, READOUT_TIME, host_side_parameter, HW_TRIG_SOURCE,
    HW_TRIG_POLARITY, host_side_parameter, host_side_parameter, host_side_parameter, TDI_LINE_SHIFT_TIME,
    TDI_LINE_READ_TIME, TDI_AF, host_side_parameter, FEATURELIST, FEATURESVALID, host_side_parameter,
    host_side_parameter, host_side_parameter, host_side_parameter, host_side_parameter, host_side_parameter,
    host_side_parameter, host_side_parameter};

// Number of each host-side parameter (0 to 14), -1 for the others.
constexpr std::int32_t host_parameter_number(std::uint32_t id)
{
    switch (id) {
    case ORU_PARAM_EXPOSURE_UNIT: return 0;
    case ORU_PARAM_ROI_BIN: return 1;
    case ORU_PARAM_TAP_BALANCE_ENABLE: return 2;
    case ORU_PARAM_DROPPED_FRAMES: return 3;
    case ORU_PARAM_EXPOSURE_TIME_US: return 4;
    case ORU_PARAM_UPDATE_PARAMETERS: return 5;
    case ORU_PARAM_NUM_IMAGE_BUFFERS: return 6;
    case ORU_PARAM_COLOR_FILTER_TYPE: return 7;
    case ORU_PARAM_COLOR_FILTER_PHASE: return 8;
    case ORU_PARAM_COLOR_IR_FILTER_TYPE: return 9;
    case ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX: return 10;
    case ORU_PARAM_CCM_OUTPUT_COLOR_SPACE: return 11;
    case ORU_PARAM_DEFAULT_WHITE_BALANCE_MATRIX: return 12;
    case ORU_PARAM_USB_ENABLE_LED: return 13;
    case ORU_PARAM_HW_TRIGGER_ACTIVE: return 14;
    default: return -1;
    }
}

// The registers of ORU_PARAM_ROI_BIN, in the order of OruRoiBin's fields.
constexpr int roi_bin_registers[6] = {H_ROI_ORIGIN, V_ROI_ORIGIN, H_ROI_PIXELS, V_ROI_PIXELS, H_BIN, V_BIN};

// Register-table attribute index of each ORU_ATTR_* id.
constexpr std::int32_t attribute_translation[7] = {8, 4, 5, 9, 6, 7, 10};

}  // namespace oru
