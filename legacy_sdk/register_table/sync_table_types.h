// The legacy cameras' register table as both sides of the datagram protocol
// know it: entry indices, command codes, exception codes, attribute records
// and the host's state flags of an entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oru {

enum SyncTableIndex : int {
    HOST_PORT_PROTOCOL, FW_VERSION, HW_VERSION, HW_MODEL, SERIAL_NUMBER, CAMERA_NAME, CAMERA_STATE,
    EXPOSURE_STATE, TRIGGER_STATE, EXPOSURE_TIME, EXPOSURE_ACTUAL, CLOCK_SPEED_IDX, CLOCK_SPEED_VAL, H_SIZE,
    V_SIZE, H_BIN, V_BIN, H_ROI_ORIGIN, H_ROI_PIXELS, V_ROI_ORIGIN, V_ROI_PIXELS, FRAME_COUNT, CURRENT_FRAME,
    OP_MODE, CDS_GAIN_IDX, CDS_GAIN_VAL, VGA_GAIN, OB_LEVEL, COOLING_MODE, SENSOR_TEMP, QX_OPTION_MODE,
    TDI_TRIGGERS, TDI_LINESHIFTS, TDI_TRIM_MODE, TDI_TRIM_LINES, SENSOR_TAPS_IDX, SENSOR_TAPS_VAL, CALC_STATE,
    TURBO_MODE, PIXEL_SIZE, BITS_PER_PIXEL, BYTES_PER_PIXEL, FRAME_RATE, FRAME_TIME, READOUT_TIME, CAMERA_RESET,
    SVN_REVISION, HW_TRIG_SOURCE, HW_TRIG_POLARITY, SW_TRIG, FPGA_INHIBIT, H_RO_PIXELS, IMAGE_METADATA,
    TDI_LINE_SHIFT_TIME, TDI_LINE_READ_TIME, V_RO_LINES, TDI_AF, HW_SKU, FEATURESVALID, FEATURELIST,
    RESERVED_NEW_A, RESERVED_NEW_B, RESERVED_NEW_C, SET_AMP_FILTER, SET_AVG_MODE, SET_STROBE_DELAY, TDI_EXP_COR,
    CCM_1_1, CCM_1_2, CCM_1_3, CCM_2_1, CCM_2_2, CCM_2_3, CCM_3_1, CCM_3_2, CCM_3_3, IR_FILTER, CFA_TYPE,
    CFA_PHASE, CCM_OUTPUT_COLOR_SPACE, DWB_1_1, DWB_1_2, DWB_1_3, DWB_2_1, DWB_2_2, DWB_2_3, DWB_3_1, DWB_3_2,
    DWB_3_3,
    SYNC_TABLE_SELECT_MAX  // 89: the number of entries
};

static_assert(SVN_REVISION == 46 && CCM_1_1 == 67 && DWB_3_3 == 88 && SYNC_TABLE_SELECT_MAX == 89);

enum SyncTableCommand : std::uint8_t {
    SYNC_TABLE_CMD_GET = 77,
    SYNC_TABLE_CMD_SET = 78,
    SYNC_TABLE_CMD_UNREAD_COUNT = 79,
    SYNC_TABLE_CMD_UNREAD_INDICES = 80,
    SYNC_TABLE_CMD_GET_ATTRIBUTES = 81,
    SYNC_TABLE_CMD_GET_DATAFLAGS = 82
};

// Codes of a non-empty exception datagram; only a bad index fails an exchange.
enum SyncTableException : std::uint8_t {
    SYNC_TABLE_EXCEPTION_CHANGE = 17,
    SYNC_TABLE_EXCEPTION_INCOMPLETE_DATA = 18,
    SYNC_TABLE_EXCEPTION_WRITE_TO_CONST = 19,
    SYNC_TABLE_EXCEPTION_BAD_INDEX = 20,
    SYNC_TABLE_EXCEPTION_WRITE_TO_READ_ONLY = 21,
    SYNC_TABLE_EXCEPTION_REQUIRES_CALC = 22
};

// State flags the host keeps per entry.
enum SyncTableFlag : std::uint32_t {
    SYNC_TABLE_FLAG_ATTR_UNREAD = 0x2,
    SYNC_TABLE_FLAG_USE_TARGET_VALUE = 0x8,
    SYNC_TABLE_FLAG_CACHED_WHILE_RUNNING = 0x10,
    SYNC_TABLE_FLAG_HOST_ONLY = 0x20,
    SYNC_TABLE_FLAG_LOCKED = 0x10000000
};

// An entry's attributes as the camera sends them (56 bytes, little-endian).
struct SyncTableAttribute {
    std::uint32_t word0 = 0;  // carried, not interpreted
    char name[36]{};          // NUL-terminated
    std::uint32_t flags = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t def = 0;
};

static_assert(sizeof(SyncTableAttribute) == 56);
static_assert(offsetof(SyncTableAttribute, flags) == 40 && offsetof(SyncTableAttribute, def) == 52);

// Bytes a read of a buffer entry may deliver.
constexpr std::uint32_t sync_table_buffer_size = 32;

// Entries read as byte data (texts, colour matrices) rather than a u32 value.
constexpr bool is_buffer_index(int index)
{
    return index == FW_VERSION || index == HW_MODEL || index == SERIAL_NUMBER || index == CAMERA_NAME ||
           (index >= CCM_1_1 && index <= DWB_3_3 && index != CFA_PHASE);
}

constexpr bool is_sync_table_index(int index) { return index >= 0 && index < SYNC_TABLE_SELECT_MAX; }

// Name of an entry as logs print it; "UNKNOWN INDEX" outside the table.
const char* sync_table_index_name(int index);

}  // namespace oru
