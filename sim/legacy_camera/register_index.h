// Indices and names of the legacy camera's register table (89 entries, 0 to 88).
#pragma once

namespace sim::legacy::reg {

// X-macro listing the 89 register names in index order. Each user passes its own X, so this order
// fixes both the enum values below and the name table in registers.cpp; inserting or moving an
// entry renumbers every register after it.
#define KX_SIM_LEGACY_REGISTERS(X)                                                                                   \
    X(HOST_PORT_PROTOCOL) X(FW_VERSION) X(HW_VERSION) X(HW_MODEL) X(SERIAL_NUMBER) X(CAMERA_NAME) X(CAMERA_STATE)    \
    X(EXPOSURE_STATE) X(TRIGGER_STATE) X(EXPOSURE_TIME) X(EXPOSURE_ACTUAL) X(CLOCK_SPEED_IDX) X(CLOCK_SPEED_VAL)     \
    X(H_SIZE) X(V_SIZE) X(H_BIN) X(V_BIN) X(H_ROI_ORIGIN) X(H_ROI_PIXELS) X(V_ROI_ORIGIN) X(V_ROI_PIXELS)            \
    X(FRAME_COUNT) X(CURRENT_FRAME) X(OP_MODE) X(CDS_GAIN_IDX) X(CDS_GAIN_VAL) X(VGA_GAIN) X(OB_LEVEL)              \
    X(COOLING_MODE) X(SENSOR_TEMP) X(QX_OPTION_MODE) X(TDI_TRIGGERS) X(TDI_LINESHIFTS) X(TDI_TRIM_MODE)              \
    X(TDI_TRIM_LINES) X(SENSOR_TAPS_IDX) X(SENSOR_TAPS_VAL) X(CALC_STATE) X(TURBO_MODE) X(PIXEL_SIZE)                \
    X(BITS_PER_PIXEL) X(BYTES_PER_PIXEL) X(FRAME_RATE) X(FRAME_TIME) X(READOUT_TIME) X(CAMERA_RESET)                 \
    X(SVN_REVISION) X(HW_TRIG_SOURCE) X(HW_TRIG_POLARITY) X(SW_TRIG) X(FPGA_INHIBIT) X(H_RO_PIXELS)                  \
    X(IMAGE_METADATA) X(TDI_LINE_SHIFT_TIME) X(TDI_LINE_READ_TIME) X(V_RO_LINES) X(TDI_AF) X(HW_SKU)                 \
    X(FEATURESVALID) X(FEATURELIST) X(RESERVED_NEW_A) X(RESERVED_NEW_B) X(RESERVED_NEW_C) X(SET_AMP_FILTER)          \
    X(SET_AVG_MODE) X(SET_STROBE_DELAY) X(TDI_EXP_COR) X(CCM_1_1) X(CCM_1_2) X(CCM_1_3) X(CCM_2_1) X(CCM_2_2)       \
    X(CCM_2_3) X(CCM_3_1) X(CCM_3_2) X(CCM_3_3) X(IR_FILTER) X(CFA_TYPE) X(CFA_PHASE) X(CCM_OUTPUT_COLOR_SPACE)      \
    X(DWB_1_1) X(DWB_1_2) X(DWB_1_3) X(DWB_2_1) X(DWB_2_2) X(DWB_2_3) X(DWB_3_1) X(DWB_3_2) X(DWB_3_3)

#define KX_SIM_LEGACY_REGISTER_INDEX(name) name,
// Each name becomes an enumerator, so HOST_PORT_PROTOCOL is 0 and DWB_3_3 is 88. count follows the
// last one, equals 89, and sizes the register table.
enum Index : int { KX_SIM_LEGACY_REGISTERS(KX_SIM_LEGACY_REGISTER_INDEX) count };
#undef KX_SIM_LEGACY_REGISTER_INDEX

// The register's name, as its attribute record carries it; null outside 0 to 88.
const char* name(int index);

}  // namespace sim::legacy::reg
