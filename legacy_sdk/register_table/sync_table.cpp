#include "register_table/sync_table.h"

#include <cstring>

#include "logging/oru_log.h"
#include "platform/clock.h"

namespace oru {

namespace {

constexpr int get_retries = 3;
constexpr std::uint32_t get_retry_pause_ms = 100;

int as_int(std::uint32_t value) { return static_cast<int>(value); }

void store_value(void* out, std::uint32_t value)
{
    if (out)
        std::memcpy(out, &value, sizeof value);
}

}  // namespace

SyncTable::SyncTable(const char* group_id, TimeSource& time) : m_Time(time), m_Logger("SyncTable", group_id)
{
    m_Entries[H_BIN].target = 1;
    m_Entries[H_BIN].value = 1;
}

SyncTable::~SyncTable() = default;

SyncTableAttribute SyncTable::HeldAttribute(int index) const
{
    std::lock_guard<std::mutex> hold(m_AttributeLock);
    return m_Entries[index].attribute;
}

bool SyncTable::Get(int index, void* out)
{
    if (!is_sync_table_index(index))
        return false;
    Entry& entry = m_Entries[index];
    std::uint32_t flags = entry.flags;
    if (flags & (SYNC_TABLE_FLAG_USE_TARGET_VALUE | SYNC_TABLE_FLAG_HOST_ONLY)) {
        store_value(out, entry.target);
        ORU_LOG(m_Logger, log_trace, "SyncTable::Get() - SYNC_TABLE_FLAG_USE_TARGET_VALUE\n");
        return true;
    }
    SyncTableAttribute attribute = HeldAttribute(index);
    if (flags & SYNC_TABLE_FLAG_LOCKED) {
        ORU_LOG(m_Logger, log_trace, "SyncTable::Get(index:%s) is LOCKED.  min:%d  max:%d  value:%d\n",
                sync_table_index_name(index), attribute.min, attribute.max, as_int(entry.value));
        store_value(out, index == V_BIN ? 1u : entry.value.load());
        return true;
    }
    ORU_LOG(m_Logger, log_trace, "SyncTable::Get(index:%s) is not LOCKED. min:%d max:%d value:%d\n",
            sync_table_index_name(index), attribute.min, attribute.max, as_int(entry.value));
    if ((flags & SYNC_TABLE_FLAG_CACHED_WHILE_RUNNING) && m_Running == 1) {
        store_value(out, entry.value);
        return true;
    }
    std::lock_guard<std::mutex> hold(m_Link->lock());
    platform::TimerResolution resolution;
    bool read = ReadFromCamera(index, out);
    ORU_LOG(m_Logger, log_trace, "-----------------------EXIT------------------------\n\n\n\n");
    return read;
}

bool SyncTable::ReadFromCamera(int index, void* out)
{
    Entry& entry = m_Entries[index];
    bool buffer = is_buffer_index(index);
    for (int attempt = 0;; ++attempt) {
        if (!CommandSend(SYNC_TABLE_CMD_GET, index, 0, attempt > 0)) {
            ORU_LOG(m_Logger, log_error, "%s :SyncTable::Get(index:%s) CommandSend(SYNC_TABLE_CMD_GET) failed\n",
                    TimestampText().c_str(), sync_table_index_name(index));
            return false;
        }
        m_LastException = 0;
        std::uint8_t data[sync_table_buffer_size] = {};
        std::uint32_t value = 0;
        Reply_wanted wanted;
        if (buffer) {
            wanted.buffer = data;
            wanted.buffer_size = sizeof data;
        } else {
            wanted.value = &value;
        }
        if (CommandRecv(SYNC_TABLE_CMD_GET, wanted)) {
            if (buffer) {
                std::memcpy(&value, data, sizeof value);
                if (out)
                    std::memcpy(out, data, wanted.delivered);
            } else {
                store_value(out, value);
            }
            ORU_LOG(m_Logger, log_trace, "(index:%d (0x%08x) (%s), value_ptr:%d value:%d)", index,
                    static_cast<unsigned>(index), sync_table_index_name(index), out != nullptr, as_int(value));
            entry.value = value;
            entry.read_time = m_Time.Milliseconds();
            return true;
        }
        if (m_LastException == SYNC_TABLE_EXCEPTION_BAD_INDEX) {
            ORU_LOG(m_Logger, log_error, "BAD INDEX EXCEPTION");
            return false;
        }
        if (attempt == get_retries) {
            ORU_LOG(m_Logger, log_trace,
                    "%s: SyncTable::Get(index:%s) CommandRecv() failed - no retry, exiting with failure\n",
                    TimestampText().c_str(), sync_table_index_name(index));
            return false;
        }
        ORU_LOG(m_Logger, log_trace, "%s: SyncTable::Get(index:%s) CommandRecv() failed - retry attempt:%d\n",
                TimestampText().c_str(), sync_table_index_name(index), attempt + 1);
        m_Time.Sleep(get_retry_pause_ms);
    }
}

bool SyncTable::Set(int index, std::uint32_t value) { return Write(index, value) == Write_result::written; }

SyncTable::Write_result SyncTable::Write(int index, std::uint32_t value)
{
    ORU_LOG(m_Logger, log_trace, "SyncTable::Set(index:%d (%s), value:%d) - enter\n", index,
            sync_table_index_name(index), as_int(value));
    if (!is_sync_table_index(index))
        return Write_result::failed;
    Entry& entry = m_Entries[index];
    std::uint32_t flags = entry.flags;
    if (flags & SYNC_TABLE_FLAG_HOST_ONLY) {
        entry.value = value;
        entry.target = value;
        return Write_result::written;
    }
    if (flags & SYNC_TABLE_FLAG_LOCKED) {
        if (index == CALC_STATE && (value == 0 || value == 1))
            entry.value = value == 0 ? 0 : 2;
        ORU_LOG(m_Logger, log_trace, "SyncTable::Set(index:%d (%s), value:%d) - PARAMETER IS LOCKED\n", index,
                sync_table_index_name(index), as_int(value));
        return Write_result::written;
    }
    std::lock_guard<std::mutex> hold(m_Link->lock());
    platform::TimerResolution resolution;
    return WriteToCamera(index, value);
}

SyncTable::Write_result SyncTable::WriteToCamera(int index, std::uint32_t value)
{
    Entry& entry = m_Entries[index];
    std::uint32_t began = m_Time.Milliseconds();
    entry.target = value;
    if (!CommandSend(SYNC_TABLE_CMD_SET, index, value)) {
        ORU_LOG(m_Logger, log_trace, "%s: SyncTable::Set(index:%s, value:%d) CommandSend() failed\n",
                TimestampText().c_str(), sync_table_index_name(index), as_int(value));
        return Write_result::failed;
    }
    Reply_wanted nothing;
    if (!CommandRecv(SYNC_TABLE_CMD_SET, nothing)) {
        ORU_LOG(m_Logger, log_trace, "%s :SyncTable::Set(index:%s, value:%d) CommandRecv() failed\n",
                TimestampText().c_str(), sync_table_index_name(index), as_int(value));
        return refuses_write(nothing.exception) ? Write_result::refused : Write_result::failed;
    }
    entry.value = entry.target.load();
    if (index == CAMERA_STATE && (value == 2 || value == 0))
        m_Running = value == 2 ? 1 : 0;
    if (index == SW_TRIG)
        ORU_LOG(m_Logger, log_trace, "----------------------SW_TRIG  value:%d", as_int(value));
    if (index == FRAME_COUNT)
        ORU_LOG(m_Logger, log_trace, "----------------------FRAME_COUNT  value:%d", as_int(value));
    ORU_LOG(m_Logger, log_trace, "(index:%d (%s), value:%d) - exit success. took %d ms\n", index,
            sync_table_index_name(index), as_int(value), as_int(m_Time.Milliseconds() - began));
    return Write_result::written;
}

bool SyncTable::Set(int index, const void* data, std::uint32_t count)
{
    if (!is_sync_table_index(index) || !data || count > register_write_max_bytes)
        return false;
    Entry& entry = m_Entries[index];
    std::uint32_t first = 0;
    std::memcpy(&first, data, count < 4 ? count : 4);
    if (entry.target == first)
        return true;
    if (entry.flags & SYNC_TABLE_FLAG_HOST_ONLY) {
        entry.value = first;
        entry.target = first;
        return true;
    }
    std::lock_guard<std::mutex> hold(m_Link->lock());
    platform::TimerResolution resolution;
    entry.target = first;
    ORU_LOG(m_Logger, log_trace, "\n%s :SyncTable::Set(index:%3d (%s), num_bytes:%5d) value:%d - enter\n",
            TimestampText().c_str(), index, sync_table_index_name(index), as_int(count), as_int(first));
    if (!CommandSend(index, data, count)) {
        ORU_LOG(m_Logger, log_error, "%s :SyncTable::Set(index:%s, num_bytes:%d) - CommandSend() failed\n",
                TimestampText().c_str(), sync_table_index_name(index), as_int(count));
        return false;
    }
    Reply_wanted nothing;
    if (!CommandRecv(SYNC_TABLE_CMD_SET, nothing)) {
        ORU_LOG(m_Logger, log_error, "%s :SyncTable::Set(index:%s) CommandRecv() failed. line:%d\n",
                TimestampText().c_str(), sync_table_index_name(index), __LINE__);
        return false;
    }
    return true;
}

bool SyncTable::ReservedTrue() { return true; }

int SyncTable::ReservedZero() { return 0; }

bool SyncTable::GetTargetValue(int index, std::uint32_t* out)
{
    if (!is_sync_table_index(index))
        return false;
    if (out)
        *out = m_Entries[index].target;
    return true;
}

std::uint32_t SyncTable::GetFlags(int index) { return is_sync_table_index(index) ? m_Entries[index].flags.load() : 0; }

bool SyncTable::SetFlags(int index, std::uint32_t flags)
{
    if (!is_sync_table_index(index))
        return false;
    m_Entries[index].flags = flags;
    return true;
}

}  // namespace oru
