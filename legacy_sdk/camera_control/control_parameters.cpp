// Parameters by ORU_PARAM_* id: the dispatch, hidden ids and camera-side
// parameters (registers of the register table). Host-side parameters are in
// control_host_parameters.cpp, the attribute query in
// control_parameter_attributes.cpp.
#include <cstdint>
#include <limits>
#include <optional>

#include "camera_control/oru_camera_control.h"
#include "camera_control/parameter_names.h"
#include "camera_control/parameter_tables.h"
#include "camera_control/parameter_values.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

// The model clock values, first to sixth; higher hidden ids are accepted and answer nothing.
constexpr std::uint32_t first_hidden_id = 0x80000001;
constexpr std::uint32_t last_clock_id = 0x80000006;

// 4294967295 / 1000 = 4294967 ms, which is 4294967000 us once multiplied by 1000. It is the most
// milliseconds the microsecond register can take, and 4294968 would overflow it.
constexpr std::uint32_t largest_millisecond_exposure = std::numeric_limits<std::uint32_t>::max() / 1000;

// The name of a parameter id, logged; null for an id outside the tables,
// which is refused before any table is indexed.
const char* logged_parameter_name(const kx::Logger_record& logger, std::uint32_t id)
{
    // The id is unsigned and the tables hold ORU_MAX_PARAMS entries, so this one comparison
    // rejects both a "negative" id and ORU_MAX_PARAMS itself.
    if (id >= ORU_MAX_PARAMS) {
        ORU_LOG(logger, log_error, "((param_id < 0) || (param_id > ORU_MAX_PARAMS))");
        return nullptr;
    }
    const char* name = oru_parameter_name(id);
    ORU_LOG(logger, log_trace, "%s", name);
    return name;
}

}  // namespace

// Each known type code maps to a byte size. Any code not listed, including unknown ones, answers 4
// rather than failing.
std::uint32_t OruCameraControl::GetDataTypeSize(std::uint32_t type)
{
    const Frame frame(*this);
    switch (type) {
    case 0: return 0;
    case 1:
    case 9: return 1;
    case 2:
    case 6: return 2;
    case 4:
    case 5:
    case 8: return 8;
    default: return 4;
    }
}

bool OruCameraControl::GetParameter(std::uint32_t id, std::uint64_t size, void* out)
{
    const Frame frame(*this);
    // Hidden ids are handled before the name lookup and its range check.
    if (id >= first_hidden_id) return GetHiddenParameter(id, size, out);
    const char* name = logged_parameter_name(m_Logger, id);
    if (name == nullptr) return false;
    // Exposure in microseconds is read straight from the EXPOSURE_TIME register, so m_ExposureUnit
    // never scales it, unlike the camera-side path.
    if (id == ORU_PARAM_EXPOSURE_TIME_US) {
        std::uint32_t microseconds = 0;
        if (out == nullptr || !m_SyncTable.Get(EXPOSURE_TIME, &microseconds)) {
            ORU_LOG(m_Logger, log_error, "ORU_PARAM_EXPOSURE_TIME_US - failed");
            return false;
        }
        // Four bytes are stored; size is not passed to store_u32 here.
        store_u32(out, microseconds);
        ORU_LOG(m_Logger, log_trace, "ORU_PARAM_EXPOSURE_TIME_US - returning true (%d us)",
                static_cast<int>(microseconds));
        return true;
    }
    // The host-side table, not the translation: FW_VER's register index equals the host-side mark.
    if (m_HostParameterTable[id] >= 0) {
        ORU_LOG(m_Logger, log_trace, "[[[ HOST SIDE PARAMETER ]]] %s", name);
        return GetHostParameter(id, size, out);
    }
    ORU_LOG(m_Logger, log_trace, ">>> CAMERA SIDE PARAMETER <<< %s", name);
    return GetCameraSideParameter(id, size, out);
}

bool OruCameraControl::GetHiddenParameter(std::uint32_t id, std::uint64_t size, void* out)
{
    if (out == nullptr) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: ptr64 == 0\n");
        return false;
    }
    if (id > last_clock_id) return true;
    // id - first_hidden_id runs from 0 to 5 here; for example 0x80000003 reads
    // m_ModelClockValues[2]. store_wide is given size along with the 64-bit value.
    return store_wide(out, size, m_ModelClockValues[id - first_hidden_id]);
}

bool OruCameraControl::GetCameraSideParameter(std::uint32_t id, std::uint64_t size, void* out)
{
    // The attribute query deals with out itself, before the null check. It answers for the
    // attribute chosen earlier through ORU_PARAM_CMD_ID_ATTR_ID.
    if (id == ORU_PARAM_ATTR) return GetParameterAttribute(size, out);
    if (out == nullptr) return false;
    const int index = m_ParameterAttrTranslateTable[id];
    std::uint32_t value = 0;
    // The overrides are read once into locals, because FollowRegister may change them on another
    // thread between the test and the use.
    const std::int32_t taps_index = m_TapsIndexOverride;
    const std::int32_t readout_speed_index = m_ReadoutSpeedIndexOverride;
    if (id == ORU_PARAM_TAPS_VALUE && taps_index >= 0 && taps_index <= 2) {
        // Taps index 0, 1 or 2 gives 1, 2 or 4. An override outside 0 to 2, such as -1, falls
        // through to the register.
        value = 1u << taps_index;
    } else if (id == ORU_PARAM_READOUT_SPEED && (readout_speed_index == 0 || readout_speed_index == 1)) {
        // Index 1 gives 40000000 and index 0 gives 20000000; any other override reads the
        // register.
        value = readout_speed_index == 1 ? 40000000 : 20000000;
    } else if (is_buffer_index(index)) {
        // No fallback is given, so a failed text read fails the whole call.
        if (!ReadRegisterText(index, size, out, nullptr)) return false;
        ORU_LOG(m_Logger, log_trace, "Returning true");
        return true;
    } else {
        // An unsupported parameter's index is refused here as a failed read.
        if (!m_SyncTable.Get(index, &value)) return false;
        // With the unit in milliseconds, the microsecond register is divided down and truncated:
        // 2500 us reads as 2.
        if (index == EXPOSURE_TIME && m_ExposureUnit == 1) value /= 1000;
    }
    store_u32(out, value);
    ORU_LOG(m_Logger, log_trace, "Returning true");
    return true;
}

bool OruCameraControl::ReadRegisterText(int index, std::uint64_t size, void* out, const char* fallback)
{
    // The buffer is one byte longer than the register buffer and zeroed, so the text stays
    // terminated even when the register fills it.
    char text[sync_table_buffer_size + 1] = {};
    if (m_SyncTable.Get(index, text)) return store_text(out, size, text, register_text_size);
    return fallback != nullptr && store_text(out, size, fallback, register_text_size);
}

std::uint32_t OruCameraControl::GetParameterU32(std::uint32_t id)
{
    const Frame frame(*this);
    // Out-of-range ids answer 0 without a read. A failed read also leaves value at 0, so a caller
    // cannot tell a failure from a zero value.
    if (id >= ORU_MAX_PARAMS) return 0;
    std::uint32_t value = 0;
    GetParameter(id, sizeof value, &value);
    return value;
}

bool OruCameraControl::SetParameterU32(std::uint32_t id, std::uint32_t value)
{
    const Frame frame(*this);
    return SetParameter(id, &value);
}

bool OruCameraControl::SetParameter(std::uint32_t id, const void* in)
{
    const Frame frame(*this);
    const char* name = logged_parameter_name(m_Logger, id);
    if (name == nullptr) return false;
    // The value is written with Set in microseconds. The camera-side path instead scales by the
    // unit and goes through Write and FollowRegister.
    if (id == ORU_PARAM_EXPOSURE_TIME_US) {
        ORU_LOG(m_Logger, log_trace, "ORU_PARAM_EXPOSURE_TIME_US - data:0x%08x",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in)));
        if (in == nullptr) {
            ORU_LOG(m_Logger, log_error, "ORU_PARAM_EXPOSURE_TIME_US - data is 0");
            return false;
        }
        // Microseconds whatever the exposure unit.
        if (!m_SyncTable.Set(EXPOSURE_TIME, load_u32(in))) {
            ORU_LOG(m_Logger, log_error, "ORU_PARAM_EXPOSURE_TIME_US - Set(EXPOSURE_TIME) failed");
            return false;
        }
        ORU_LOG(m_Logger, log_trace, "ORU_PARAM_EXPOSURE_TIME_US - returning true");
        return true;
    }
    if (in == nullptr) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: %s - no value given", name);
        return false;
    }
    if (id == ORU_PARAM_HW_TRIG_POLARITY || id == ORU_PARAM_HW_TRIGGER_ACTIVE || id == ORU_PARAM_HW_TRIG_SOURCE) {
        ORU_LOG(m_Logger, log_trace, "-------------------------------------------------");
        ORU_LOG(m_Logger, log_trace, "%s :%d\n", name, static_cast<int>(load_u32(in)));
        ORU_LOG(m_Logger, log_trace, "-------------------------------------------------");
    }
    // The unit is kept in the control only. Values above 1 are ignored, yet the call still answers
    // true.
    if (id == ORU_PARAM_EXPOSURE_UNIT) {
        const std::uint32_t unit = load_u32(in);
        if (unit <= 1) m_ExposureUnit = unit;
        return true;
    }
    // The USB LED is set through the camera interface, not the register table; without a camera
    // the call fails.
    if (id == ORU_PARAM_USB_ENABLE_LED) return m_Camera != nullptr && m_Camera->SetUsbLedEnable(load_u32(in) != 0);
    LogAttributeTable();
    // Choosing the attribute to query writes nothing to the camera; a later GetParameter on
    // ORU_PARAM_ATTR answers for it.
    if (id == ORU_PARAM_CMD_ID_ATTR_ID) return SelectParameterAttribute(in);
    if (m_HostParameterTable[id] >= 0) return SetHostParameter(id, in);
    // Camera-side parameters take the first four bytes of in as their value.
    return SetCameraSideParameter(id, load_u32(in));
}

bool OruCameraControl::SetCameraSideParameter(std::uint32_t id, std::uint32_t value)
{
    const char* name = oru_parameter_name(id);
    // The firmware version is the camera's to say.
    if (id == ORU_PARAM_FW_VER) {
        ORU_LOG(m_Logger, log_information, "%s is a read-only parameter!", name);
        return false;
    }
    const int index = m_ParameterAttrTranslateTable[id];
    // A parameter with no register on this camera is accepted, and nothing is written.
    if (index == unsupported_parameter) return true;
    if (index == EXPOSURE_TIME && m_ExposureUnit == 1) {
        if (value > largest_millisecond_exposure) {
            ORU_LOG(m_Logger, log_error, "***ERROR***: %s - %u ms does not fit the register in microseconds", name,
                    value);
            return false;
        }
        // For example, 250 ms becomes 250000 us before the write.
        value *= 1000;
    }
    const SyncTable::Write_result result = WriteParameterRegister(index, value);
    // A refused write left the camera as it was; any other may have changed it.
    if (result != SyncTable::Write_result::refused) FollowRegister(id);
    if (result != SyncTable::Write_result::written) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: %s - writing %u failed", name, value);
        return false;
    }
    return true;
}

void OruCameraControl::FollowRegister(std::uint32_t id)
{
    // Of writes on several threads, the last to follow takes the value held after them all.
    std::lock_guard<std::mutex> hold(m_FollowLock);
    // held is empty when the register table holds no value for the register. Each follower then
    // becomes not known rather than keeping a stale value, and the overrides go to -1 so reads
    // fall back to the register.
    const std::optional<std::uint32_t> held = m_SyncTable.HeldValue(m_ParameterAttrTranslateTable[id]);
    const std::int32_t override_index = held ? static_cast<std::int32_t>(*held) : -1;
    switch (id) {
    case ORU_PARAM_VGA_GAIN:
    case ORU_PARAM_GAIN:
        if (held) m_TapBalance.SetGain(static_cast<float>(*held));
        // The gain is known only when the table held it; a later take or read can set it known
        // again.
        m_TapGainKnown = held.has_value();
        break;
    case ORU_PARAM_TAPS_INDEX: m_TapsIndexOverride = override_index; break;
    case ORU_PARAM_READOUT_SPEED_INDEX: m_ReadoutSpeedIndexOverride = override_index; break;
    case ORU_PARAM_FRAME_COUNT:
        // The frame count is forwarded to the camera interface only when a value is held and a
        // camera is present.
        if (held && m_Camera != nullptr) m_Camera->SetFrameCount(*held);
        break;
    default: break;
    }
}

SyncTable::Write_result OruCameraControl::WriteParameterRegister(int index, std::uint32_t value)
{
    const SyncTable::Write_result result = m_SyncTable.Write(index, value);
    // Only a refusal is recorded; other failures leave m_LastError as it was.
    if (result == SyncTable::Write_result::refused) m_LastError = ORU_ERROR_INVALID_PARAMETER;
    return result;
}

bool OruCameraControl::RewriteExposureTime()
{
    const Frame frame(*this);
    SyncTableAttribute exposure;
    // This restores EXPOSURE_TIME to the def value of its attribute through Set, and fails if the
    // attribute cannot be read.
    return m_SyncTable.GetAttribute(EXPOSURE_TIME, &exposure) &&
           m_SyncTable.Set(EXPOSURE_TIME, static_cast<std::uint32_t>(exposure.def));
}

}  // namespace oru
