/*
 * Keeps a host-side copy of the camera's register table and reads and writes its entries through
 * request and reply exchanges over a shared link. Each entry holds a flag mask, an attribute, the
 * last value read and the last target written; either value can be unknown. Get and Write consult
 * the flags first: host-only and locked entries are answered or stored locally, and other entries
 * go to the camera while the link's lock is held. SettleWrite turns the camera's answer into what
 * the entry may still claim, and FollowStateWrite then updates m_Running after CAMERA_STATE and
 * CAMERA_RESET writes.
 */
#include "register_table/sync_table.h"

#include <cstring>

#include "logging/oru_log.h"
#include "platform/clock.h"

namespace oru {

namespace {

// Attempts run from 0 to 3: up to four GET requests with three 100 ms pauses between them.
constexpr int get_retries = 3;
constexpr std::uint32_t get_retry_pause_ms = 100;

// Lets u32 values fill the logs' %d fields.
int as_int(std::uint32_t value) { return static_cast<int>(value); }

// A null out skips the copy; otherwise the four bytes go there in host order.
void store_value(void* out, std::uint32_t value)
{
    if (out)
        std::memcpy(out, &value, sizeof value);
}

}  // namespace

std::optional<std::uint32_t> SyncTable::Known_value::get() const
{
    // Reads m_Bits once, so the test against unknown and the returned value come from the same
    // read.
    const std::uint64_t bits = m_Bits;
    if (bits == unknown)
        return std::nullopt;
    return static_cast<std::uint32_t>(bits);
}

SyncTable::SyncTable(const char* group_id, TimeSource& time) : m_Time(time), m_Logger("SyncTable", group_id)
{
    // H_BIN starts known as 1, both as target and as held value.
    m_Entries[H_BIN].target.set(1);
    m_Entries[H_BIN].value.set(1);
}

SyncTable::~SyncTable() = default;

std::optional<std::uint32_t> SyncTable::HeldValue(int index) const
{
    if (!is_sync_table_index(index))
        return std::nullopt;
    // An out-of-range index or an unknown value gives nullopt.
    return m_Entries[index].value.get();
}

void SyncTable::Forget(Entry& entry)
{
    // Both go unknown, so unlocked reads go to the camera again and target-answered reads fail
    // until a new write settles.
    entry.target.forget();
    entry.value.forget();
}

SyncTableAttribute SyncTable::HeldAttribute(int index) const
{
    // The index is not checked here, so callers pass one already checked.
    std::lock_guard<std::mutex> hold(m_AttributeLock);
    return m_Entries[index].attribute;
}

bool SyncTable::Get(int index, void* out)
{
    if (!is_sync_table_index(index))
        return false;
    Entry& entry = m_Entries[index];
    // Flags are read once, so every test below sees one snapshot even if SetFlags runs meanwhile.
    std::uint32_t flags = entry.flags;
    // Host-only and target-flagged entries answer from the target alone and never ask the camera.
    if (flags & (SYNC_TABLE_FLAG_USE_TARGET_VALUE | SYNC_TABLE_FLAG_HOST_ONLY)) {
        const std::optional<std::uint32_t> target = entry.target.get();
        if (!target) {
            ORU_LOG(m_Logger, log_error,
                    "***ERROR***: SyncTable::Get(index:%s) - the target value is not known: the camera took no write "
                    "of it, or one it may have acted on got no answer\n",
                    sync_table_index_name(index));
            return false;
        }
        store_value(out, *target);
        ORU_LOG(m_Logger, log_trace, "SyncTable::Get() - SYNC_TABLE_FLAG_USE_TARGET_VALUE\n");
        return true;
    }
    SyncTableAttribute attribute = HeldAttribute(index);
    const std::optional<std::uint32_t> held = entry.value.get();
    // Locked entries are never read from the camera, and V_BIN always reads 1.
    if (flags & SYNC_TABLE_FLAG_LOCKED) {
        ORU_LOG(m_Logger, log_trace, "SyncTable::Get(index:%s) is LOCKED.  min:%d  max:%d  value:%d\n",
                sync_table_index_name(index), attribute.min, attribute.max, as_int(held.value_or(0)));
        // The host's own value, the zero of a new table included.
        store_value(out, index == V_BIN ? 1u : held.value_or(0));
        return true;
    }
    ORU_LOG(m_Logger, log_trace, "SyncTable::Get(index:%s) is not LOCKED. min:%d max:%d value:%d\n",
            sync_table_index_name(index), attribute.min, attribute.max, as_int(held.value_or(0)));
    // A held value not known is read from the camera, running or not.
    if ((flags & SYNC_TABLE_FLAG_CACHED_WHILE_RUNNING) && m_Running == 1 && held) {
        store_value(out, *held);
        return true;
    }
    // The camera exchange runs under the link's lock, with the TimerResolution object alive for
    // the whole read.
    std::lock_guard<std::mutex> hold(m_Link->lock());
    platform::TimerResolution resolution;
    bool read = ReadFromCamera(index, out);
    ORU_LOG(m_Logger, log_trace, "-----------------------EXIT------------------------\n\n\n\n");
    return read;
}

bool SyncTable::ReadFromCamera(int index, void* out)
{
    Entry& entry = m_Entries[index];
    // Runs with the link lock held by its callers, Get and SettleWrite, which also check the
    // index.
    bool buffer = is_buffer_index(index);
    for (int attempt = 0;; ++attempt) {
        // Attempts after the first are sent with the retry argument true. A failed send ends the
        // read without retrying.
        if (!CommandSend(SYNC_TABLE_CMD_GET, index, 0, attempt > 0)) {
            ORU_LOG(m_Logger, log_error, "%s :SyncTable::Get(index:%s) CommandSend(SYNC_TABLE_CMD_GET) failed\n",
                    TimestampText().c_str(), sync_table_index_name(index));
            return false;
        }
        // Cleared before each receive, so the BAD INDEX test below sees only this reply's
        // exception.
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
                // A buffer entry holds its first four bytes as its value, while out receives all
                // the bytes the reply delivered.
                std::memcpy(&value, data, sizeof value);
                if (out)
                    std::memcpy(out, data, wanted.delivered);
            } else {
                store_value(out, value);
            }
            ORU_LOG(m_Logger, log_trace, "(index:%d (0x%08x) (%s), value_ptr:%d value:%d)", index,
                    static_cast<unsigned>(index), sync_table_index_name(index), out != nullptr, as_int(value));
            // A successful read makes the held value known and stamps read_time.
            entry.value.set(value);
            entry.read_time = m_Time.Milliseconds();
            return true;
        }
        // A BAD INDEX answer is final; other receive failures are retried until the attempts run
        // out.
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

// Refused and failed writes both return false.
bool SyncTable::Set(int index, std::uint32_t value) { return Write(index, value) == Write_result::written; }

SyncTable::Write_result SyncTable::Write(int index, std::uint32_t value)
{
    ORU_LOG(m_Logger, log_trace, "SyncTable::Set(index:%d (%s), value:%d) - enter\n", index,
            sync_table_index_name(index), as_int(value));
    if (!is_sync_table_index(index))
        return Write_result::failed;
    Entry& entry = m_Entries[index];
    std::uint32_t flags = entry.flags;
    // Host-only entries never reach the camera: value and target both take the new value.
    if (flags & SYNC_TABLE_FLAG_HOST_ONLY) {
        entry.value.set(value);
        entry.target.set(value);
        return Write_result::written;
    }
    if (flags & SYNC_TABLE_FLAG_LOCKED) {
        // Locked entries are not sent and still report written. Only CALC_STATE changes: 0 holds 0
        // and 1 holds 2, while other values and indices leave the entry as it was.
        if (index == CALC_STATE && (value == 0 || value == 1))
            entry.value.set(value == 0 ? 0 : 2);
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
    std::uint32_t began = m_Time.Milliseconds();
    const bool sent = CommandSend(SYNC_TABLE_CMD_SET, index, value);
    if (!sent) {
        ORU_LOG(m_Logger, log_trace, "%s: SyncTable::Set(index:%s, value:%d) CommandSend() failed\n",
                TimestampText().c_str(), sync_table_index_name(index), as_int(value));
    }
    Reply_wanted answer;
    // A failed send skips the receive and settles as unanswered, so the entry is forgotten.
    const bool received = sent && CommandRecv(SYNC_TABLE_CMD_SET, answer);
    // Settling comes before FollowStateWrite so the CAMERA_STATE check sees the value this write
    // left; the follow-up runs even for failed writes.
    const Write_result result = SettleWrite(index, value, received, answer.exception);
    FollowStateWrite(index, value, result);
    if (result != Write_result::written) {
        if (sent) {
            ORU_LOG(m_Logger, log_trace, "%s :SyncTable::Set(index:%s, value:%d) CommandRecv() failed\n",
                    TimestampText().c_str(), sync_table_index_name(index), as_int(value));
        }
        return result;
    }
    if (index == SW_TRIG)
        ORU_LOG(m_Logger, log_trace, "----------------------SW_TRIG  value:%d", as_int(value));
    if (index == FRAME_COUNT)
        ORU_LOG(m_Logger, log_trace, "----------------------FRAME_COUNT  value:%d", as_int(value));
    ORU_LOG(m_Logger, log_trace, "(index:%d (%s), value:%d) - exit success. took %d ms\n", index,
            sync_table_index_name(index), as_int(value), as_int(m_Time.Milliseconds() - began));
    return Write_result::written;
}

SyncTable::Write_result SyncTable::SettleWrite(int index, std::uint32_t value, bool received, int code)
{
    Entry& entry = m_Entries[index];
    // No such entry: nothing was written.
    if (code == SYNC_TABLE_EXCEPTION_BAD_INDEX)
        return Write_result::failed;
    // BAD INDEX is tested before received, so it fails the write even after a failed receive and
    // leaves the entry as it was. Any other unanswered exchange counts as unsure.
    switch (received ? write_answer(code) : Write_answer::unsure) {
    case Write_answer::taken:
        entry.target.set(value);
        entry.value.set(value);
        return Write_result::written;
    case Write_answer::changed: {
        // The camera keeps a value of its own: the entry holds that one.
        std::uint8_t kept[sync_table_buffer_size] = {};
        // ReadFromCamera sets the held value to the camera's own, and the target takes its first
        // four bytes. A failed read forgets both, yet the write still counts as written.
        if (ReadFromCamera(index, kept)) {
            std::uint32_t first = 0;
            std::memcpy(&first, kept, sizeof first);
            entry.target.set(first);
        } else {
            Forget(entry);
        }
        return Write_result::written;
    }
    case Write_answer::refused:
        // A refused write leaves the entry untouched.
        return Write_result::refused;
    case Write_answer::unsure:
        break;
    }
    // The camera may or may not have acted on it.
    Forget(entry);
    return Write_result::failed;
}

void SyncTable::FollowStateWrite(int index, std::uint32_t value, Write_result result)
{
    // A refused write changed nothing on the camera, so the running state stays.
    if (result == Write_result::refused)
        return;
    if (index == CAMERA_STATE) {
        // Running only while known to: a start the camera took.
        const std::optional<std::uint32_t> state = m_Entries[CAMERA_STATE].value.get();
        // A known 2 sets running, while a known 0 or an unknown state clears it. Any other known
        // state leaves m_Running as it was. A start whose answer was lost was forgotten, so it
        // reads as stopped.
        if (!state || *state == 0 || *state == 2)
            m_Running = state == 2u ? 1 : 0;
    }
    if (index == CAMERA_RESET && value != 0) {
        // The camera may be back at its power-up values, stopped.
        for (Entry& entry : m_Entries)
            if (!(entry.flags & SYNC_TABLE_FLAG_HOST_ONLY))
                Forget(entry);
        m_Running = 0;
    }
}

bool SyncTable::Set(int index, const void* data, std::uint32_t count)
{
    // Null data or more than 246 bytes fails before anything is sent.
    if (!is_sync_table_index(index) || !data || count > register_write_max_bytes)
        return false;
    Entry& entry = m_Entries[index];
    std::uint32_t first = 0;
    // Up to the first four bytes, in host order and zero-filled above a shorter count, become what
    // target and value hold.
    std::memcpy(&first, data, count < 4 ? count : 4);
    // A known target equal to those bytes returns true without sending. Bytes after the fourth are
    // not compared, and an unknown target never matches.
    if (entry.target.get() == first)
        return true;
    if (entry.flags & SYNC_TABLE_FLAG_HOST_ONLY) {
        entry.value.set(first);
        entry.target.set(first);
        return true;
    }
    std::lock_guard<std::mutex> hold(m_Link->lock());
    platform::TimerResolution resolution;
    ORU_LOG(m_Logger, log_trace, "\n%s :SyncTable::Set(index:%3d (%s), num_bytes:%5d) value:%d - enter\n",
            TimestampText().c_str(), index, sync_table_index_name(index), as_int(count), as_int(first));
    // Sends through the byte-write overload of CommandSend; the answer then settles as a u32 write
    // of first.
    const bool sent = CommandSend(index, data, count);
    if (!sent) {
        ORU_LOG(m_Logger, log_error, "%s :SyncTable::Set(index:%s, num_bytes:%d) - CommandSend() failed\n",
                TimestampText().c_str(), sync_table_index_name(index), as_int(count));
    }
    Reply_wanted answer;
    const bool received = sent && CommandRecv(SYNC_TABLE_CMD_SET, answer);
    // Refused and failed results both return false.
    const bool written = SettleWrite(index, first, received, answer.exception) == Write_result::written;
    if (sent && !written) {
        ORU_LOG(m_Logger, log_error, "%s :SyncTable::Set(index:%s) CommandRecv() failed. line:%d\n",
                TimestampText().c_str(), sync_table_index_name(index), __LINE__);
    }
    return written;
}

bool SyncTable::ReservedTrue() { return true; }

int SyncTable::ReservedZero() { return 0; }

// An out-of-range index or an unknown target gives false; out may be null.
bool SyncTable::GetTargetValue(int index, std::uint32_t* out)
{
    if (!is_sync_table_index(index))
        return false;
    const std::optional<std::uint32_t> target = m_Entries[index].target.get();
    if (!target)
        return false;
    if (out)
        *out = *target;
    return true;
}

// Gives 0 for an index out of range.
std::uint32_t SyncTable::GetFlags(int index) { return is_sync_table_index(index) ? m_Entries[index].flags.load() : 0; }

bool SyncTable::SetFlags(int index, std::uint32_t flags)
{
    if (!is_sync_table_index(index))
        return false;
    // Replaces the whole mask, so the next Get or Write takes its paths from the new flags.
    m_Entries[index].flags = flags;
    return true;
}

}  // namespace oru
