// The attribute query: SetParameter(ORU_PARAM_CMD_ID_ATTR_ID) selects a
// parameter and an attribute, GetParameter(ORU_PARAM_ATTR) answers it.
#include <cstring>

#include "camera_control/oru_camera_control.h"
#include "camera_control/parameter_names.h"
#include "camera_control/parameter_tables.h"
#include "camera_control/parameter_values.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

// The register table's attribute indices that ORU_ATTR_* ids translate to.
enum Register_attribute : int {
    // These values are what m_SyncTableAttrIndex holds after a selection; GetParameterAttribute
    // dispatches on them.
    attribute_data_type = 4,
    attribute_array_count = 5,
    attribute_min = 6,
    attribute_max = 7,
    attribute_name = 8,
    attribute_flags = 9,
    attribute_default = 10
};

// Attributes of the parameters the register table does not describe.
struct Builtin_attributes {
    std::uint32_t id;
    std::uint32_t data_type;
    std::uint32_t array_count;
    std::int32_t min;
    std::int32_t max;
    std::uint32_t flags;
    std::int32_t def;
    // Entries with as_double send min, max and the default through store_wide as doubles; the
    // others send them as u32.
    bool as_double;  // min, max and default go out as doubles
};

constexpr Builtin_attributes builtin_attributes[] = {
    {ORU_PARAM_EXPOSURE_UNIT, 3, 1, 0, 1, 0, 0, false},
    {ORU_PARAM_TAP_BALANCE_ENABLE, 3, 1, 0, 1, 0, 1, false},
    {ORU_PARAM_NUM_IMAGE_BUFFERS, 7, 1, 0, -1, 0, 8, false},
    {ORU_PARAM_UPDATE_PARAMETERS, 0, 0, 0, 0, 0, 0, false},
    {ORU_PARAM_COLOR_FILTER_TYPE, 5, 32, 0, 127, 0, 0, false},
    {ORU_PARAM_COLOR_IR_FILTER_TYPE, 5, 32, 0, 127, 0, 0, false},
    {ORU_PARAM_COLOR_FILTER_PHASE, 7, 1, 0, -1, 0, 0, false},
    {ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX, 10, 9, 0, 1, 0, 0, true},
    {ORU_PARAM_DEFAULT_WHITE_BALANCE_MATRIX, 10, 9, 0, 1, 0, 0, true},
    {ORU_PARAM_CCM_OUTPUT_COLOR_SPACE, 5, 32, 0, 127, 0, 0, false},
    {ORU_PARAM_USB_ENABLE_LED, 3, 1, 0, 1, 0, 1, false},
    {ORU_PARAM_HW_TRIGGER_ACTIVE, 3, 1, 0, 1, 0, 0, false},
    {ORU_PARAM_DROPPED_FRAMES, 3, 1, 0, -1, 0, 0, false},
    {ORU_PARAM_EXPOSURE_TIME_US, 3, 1, 0, -1, 0, 0, false},
};

// Linear search that returns the first entry with a matching id, or null for parameters the
// register table describes.
const Builtin_attributes* find_builtin(std::int32_t id)
{
    for (const Builtin_attributes& builtin : builtin_attributes)
        if (static_cast<std::int32_t>(builtin.id) == id) return &builtin;
    return nullptr;
}

// The double path is given the caller's size to check. The u32 path does not use size.
bool store_limit(void* out, std::uint64_t size, std::int32_t limit, bool as_double)
{
    return as_double ? store_wide(out, size, static_cast<double>(limit)) : store_u32(out, static_cast<std::uint32_t>(limit));
}

bool answer_builtin(const Builtin_attributes& builtin, int attribute, std::uint64_t size, void* out)
{
    switch (attribute) {
    case attribute_data_type: return store_u32(out, builtin.data_type);
    case attribute_array_count: return store_u32(out, builtin.array_count);
    case attribute_flags: return store_u32(out, builtin.flags);
    case attribute_min: return store_limit(out, size, builtin.min, builtin.as_double);
    case attribute_max: return store_limit(out, size, builtin.max, builtin.as_double);
    // The default branch also answers any index not matched above; the name is handled before this
    // is called.
    default: return store_limit(out, size, builtin.def, builtin.as_double);
    }
}

// The six registers' limits or defaults, one i32 each.
bool answer_roi_bin(SyncTable& table, int attribute, std::uint64_t size, void* out)
{
    switch (attribute) {
    case attribute_data_type: return store_u32(out, 3);
    case attribute_array_count: return store_u32(out, 6);
    case attribute_flags: return store_u32(out, 0);
    default: break;
    }
    // Each register's min, max or default goes into one slot. A single failed attribute read fails
    // the whole answer, and out is then left unwritten.
    std::int32_t values[6] = {};
    for (int field = 0; field < 6; ++field) {
        SyncTableAttribute record;
        if (!table.GetAttribute(roi_bin_registers[field], &record)) return false;
        values[field] = attribute == attribute_min ? record.min : attribute == attribute_max ? record.max : record.def;
    }
    return store_wide(out, size, values);
}

}  // namespace

// Validates the ids and stores both them and their translated indices for GetParameterAttribute. A
// rejected selection keeps the previous one.
bool OruCameraControl::SelectParameterAttribute(const void* in)
{
    OruParameterAttributeId selection;
    std::memcpy(&selection, in, sizeof selection);
    ORU_LOG(m_Logger, log_trace, "param_attr_id->ParamID:%d", static_cast<int>(selection.ParamID));
    // Checked before either table is indexed.
    if (selection.ParamID < 0 || selection.ParamID >= static_cast<std::int32_t>(ORU_MAX_PARAMS) ||
        selection.AttrID < 0 || selection.AttrID > static_cast<std::int32_t>(ORU_ATTR_DEFAULT_VALUE)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: no parameter %d or no attribute %d",
                static_cast<int>(selection.ParamID), static_cast<int>(selection.AttrID));
        return false;
    }
    ORU_LOG(m_Logger, log_trace, "m_ParameterAttrTranslateTable[param_attr_id->ParamID]:%d",
            static_cast<int>(m_ParameterAttrTranslateTable[selection.ParamID]));
    // These four members hold the selection until the next one. GetParameterAttribute only reads
    // them.
    m_ORUParamIndex = selection.ParamID;
    m_ORUAttrID = selection.AttrID;
    m_ParamSyncTableIndex = m_ParameterAttrTranslateTable[selection.ParamID];
    m_SyncTableAttrIndex = m_AttrTranslateTable[selection.AttrID];
    ORU_LOG(m_Logger, log_trace, "m_ORUParamIndex:%d  m_ORUAttrID:%d  m_SyncTableAttrIndex:%d",
            static_cast<int>(m_ORUParamIndex), static_cast<int>(m_ORUAttrID), static_cast<int>(m_SyncTableAttrIndex));
    ORU_LOG(m_Logger, log_trace, "m_ORUParamInedx:%s, m_ORUAttrID:%s",
            oru_parameter_name(static_cast<std::uint32_t>(m_ORUParamIndex)),
            oru_attribute_name(static_cast<std::uint32_t>(m_ORUAttrID)));
    return true;
}

// Answers the last selection. The name is checked first, then the ROI bin, then the builtin table,
// and only then the register table's record.
bool OruCameraControl::GetParameterAttribute(std::uint64_t size, void* out)
{
    const char* parameter = oru_parameter_name(static_cast<std::uint32_t>(m_ORUParamIndex));
    const char* attribute_text = oru_attribute_name(static_cast<std::uint32_t>(m_ORUAttrID));
    ORU_LOG(m_Logger, log_trace, "m_ORUParamIndex:%d  m_ORUAttrID:%d  m_SyncTableAttrIndex:%d",
            static_cast<int>(m_ORUParamIndex), static_cast<int>(m_ORUAttrID), static_cast<int>(m_SyncTableAttrIndex));
    ORU_LOG(m_Logger, log_trace, "m_ORUParamInedx:%s, m_ORUAttrID:%s", parameter, attribute_text);
    if (out == nullptr) return false;
    int attribute = m_SyncTableAttrIndex;
    // Indices 0 to 3 (before any selection) answer as 4 to 7.
    if (attribute >= 0 && attribute < attribute_data_type) attribute += attribute_data_type;
    // Indices beyond attribute_default return true without writing anything to out.
    if (attribute > attribute_default) return true;
    // Any parameter answers its name from the name text, whether or not it is builtin, capped at
    // parameter_name_size.
    if (attribute == attribute_name) {
        ORU_LOG(m_Logger, log_trace, "ATTR_NAME :%s", parameter);
        return store_text(out, size, parameter, parameter_name_size);
    }
    // The ROI bin is checked before the builtin table, so its six-value answers are used for it.
    if (m_ORUParamIndex == static_cast<std::int32_t>(ORU_PARAM_ROI_BIN))
        return answer_roi_bin(m_SyncTable, attribute, size, out);
    if (const Builtin_attributes* builtin = find_builtin(m_ORUParamIndex))
        return answer_builtin(*builtin, attribute, size, out);

    SyncTableAttribute node;
    const bool success = m_SyncTable.GetAttribute(m_ParamSyncTableIndex, &node);
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::GetParameter(%s) - %s m_ORUAttrID:%d:  success:%d", parameter,
            attribute_text, static_cast<int>(m_ORUAttrID), success ? 1 : 0);
    if (!success) return false;
    ORU_LOG(m_Logger, log_trace, "node.index     :%d", static_cast<int>(m_ParamSyncTableIndex));
    ORU_LOG(m_Logger, log_trace, "node.name      :%s", node.name);
    ORU_LOG(m_Logger, log_trace, "node.data_type :%d", static_cast<int>(node.word0));
    ORU_LOG(m_Logger, log_trace, "node.flags     :%d", static_cast<int>(node.flags));
    ORU_LOG(m_Logger, log_trace, "node.min       :%d", static_cast<int>(node.min));
    ORU_LOG(m_Logger, log_trace, "node.max       :%d", static_cast<int>(node.max));
    ORU_LOG(m_Logger, log_trace, "node.def       :%d", static_cast<int>(node.def));
    std::int32_t value = 0;
    const char* label = "";
    switch (attribute) {
    case attribute_data_type:
        // Register type 7 reports as 9 and type 6 as 10; every other type reports as 3.
        value = node.word0 == 7 ? 9 : node.word0 == 6 ? 10 : 3;
        label = "DATA_TYPE :";
        break;
    case attribute_array_count:
        value = 1;
        label = "ARRAY_COUNT :";
        break;
    case attribute_min:
        value = node.min;
        label = "ATTRIBUTE - MIN_VALUE:";
        break;
    case attribute_max:
        value = node.max;
        label = "ATTRIBUTE - MAX_VALUE:";
        break;
    case attribute_flags:
        // Bit 0 of the register flags set gives 0; clear gives 4.
        value = (node.flags & 1u) != 0 ? 0 : 4;
        label = "ATTR_FLAGS :";
        break;
    default:
        value = node.def;
        label = "DEFAULT :";
        break;
    }
    ORU_LOG(m_Logger, log_trace, "%s%d", label, static_cast<int>(value));
    // Every register answer goes out as u32, without checking size. A negative min such as -5
    // becomes 4294967291.
    return store_u32(out, static_cast<std::uint32_t>(value));
}

}  // namespace oru
