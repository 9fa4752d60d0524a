// The host's mirror of a camera's register table, and the register-table
// exchanges with the camera through its camera-interface object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "datagram/link_state.h"
#include "datagram/time_source.h"
#include "register_table/register_datagrams.h"
#include "register_table/sync_table_types.h"
#include "unified_sdk_kernel/logger_record.h"

class ICameraInterface;

namespace oru {

// Thread contract: any thread. Exchanges with the camera hold the link lock
// for their whole length, so they never interleave with each other nor with
// the link's other exchangers (text commands, tap-balance flash); flags and
// values are atomics and attribute copies have a lock of their own, so
// reading them never waits for the camera.
class SyncTable {
public:
    // group_id is the camera's instance name; time is the system's unless a test replaces it.
    explicit SyncTable(const char* group_id, TimeSource& time = system_time_source());
    SyncTable(const SyncTable&) = delete;
    SyncTable& operator=(const SyncTable&) = delete;

    // Not owned; set before the first exchange.
    void SetCamera(ICameraInterface* camera) { m_Camera = camera; }
    // The state of the camera's link, shared with its other exchangers; set before the first exchange.
    void ShareLink(Link_state& link) { m_Link.share(link); }

    enum class Write_result { written, refused, failed };

    // out: a u32 for value entries, at least 32 bytes for buffer entries
    // (is_buffer_index); may be null. Tries a read up to four times. An entry
    // answered from its target value fails while that value is not known.
    virtual bool Get(int index, void* out);
    // Writes the first count bytes of data (at most 246). What the camera
    // answers decides what the entry holds afterwards:
    // - taken (no exception, or REQUIRES CALC): the value written;
    // - changed (CHANGE EXCEPTION, such as a value clamped to its limits): the
    //   write succeeds and the value is read back at once;
    // - refused (WRITE TO CONST, WRITE TO READ ONLY) or BAD INDEX: the write
    //   fails and the entry keeps what it held;
    // - anything else (no reply, one cut short or unparsable, INCOMPLETE DATA,
    //   an exception code not known here): the write fails and, as the camera
    //   may have acted on it, the entry's value is not known until an answered
    //   read or write gives it again.
    virtual bool Set(int index, const void* data, std::uint32_t count);
    virtual bool Set(int index, std::uint32_t value);
    // Set(index, value), telling a write the camera refused from one that failed otherwise.
    Write_result Write(int index, std::uint32_t value);
    virtual bool ReservedTrue();
    // False while the target value is not known.
    virtual bool GetTargetValue(int index, std::uint32_t* out);
    // Read from the camera once, then the held copy.
    virtual bool GetAttribute(int index, SyncTableAttribute* out);
    virtual int ReservedZero();
    // Host-side limits that replace the camera's; the default becomes the held value.
    virtual bool OverloadAttr(int index, const SyncTableAttribute* attribute);
    virtual std::uint32_t GetFlags(int index);
    virtual bool SetFlags(int index, std::uint32_t flags);
    virtual ~SyncTable();

    std::uint32_t LastExceptionCode() const { return m_LastException; }
    // Known to run: CAMERA_STATE was last written 2 and the camera took it.
    bool IsRunning() const { return m_Running != 0; }
    // The camera's value of an entry as the table knows it (read, or written
    // and taken); none when it is not known.
    std::optional<std::uint32_t> HeldValue(int index) const;

private:
    // What a reply must carry: a value (exactly 4 bytes), or bytes for a
    // buffer (exactly exact_length of them when that is not 0, else as many
    // as come, cut to buffer_size); delivered tells how many landed and
    // exception the code the camera answered with.
    struct Reply_wanted {
        std::uint32_t* value = nullptr;
        std::uint8_t* buffer = nullptr;
        std::uint32_t buffer_size = 0;
        std::uint32_t exact_length = 0;
        std::uint32_t delivered = 0;
        int exception = 0;
    };

    // A value of the camera's, or not known: the value and whether it is
    // known change together.
    class Known_value {
    public:
        std::optional<std::uint32_t> get() const;
        void set(std::uint32_t value) { m_Bits = value; }
        void forget() { m_Bits = unknown; }

    private:
        static constexpr std::uint64_t unknown = std::uint64_t{1} << 32;
        std::atomic<std::uint64_t> m_Bits{unknown};
    };

    struct Entry {
        SyncTableAttribute attribute;                     // guarded by m_AttributeLock
        std::unique_ptr<SyncTableAttribute> overloaded;  // guarded by m_AttributeLock
        std::atomic<std::uint32_t> flags{SYNC_TABLE_FLAG_ATTR_UNREAD};
        Known_value target;  // the value the camera took last, as written or read back
        Known_value value;   // the value last read, taken or set on the host
        std::uint32_t read_time = 0;       // guarded by the link lock
        std::uint32_t attribute_time = 0;  // guarded by the link lock
    };

    // A retry repeats the exchange's request: a reply to any of its requests answers it.
    bool CommandSend(std::uint8_t command, int index, std::uint32_t value, bool retry = false);
    bool CommandSend(int index, const void* data, std::uint32_t count);
    bool CommandRecv(std::uint8_t command, Reply_wanted& wanted);
    bool Transmit(const Register_request& request, std::uint8_t command, int index, std::uint32_t value,
                  bool retry);
    void LogMissingReply(const Reply& reply);
    bool ReadFromCamera(int index, void* out);
    Write_result WriteToCamera(int index, std::uint32_t value);
    // What the entry holds after a write of value whose reply was received
    // (or not) with the exception code; the write's result.
    Write_result SettleWrite(int index, std::uint32_t value, bool received, int code);
    void Forget(Entry& entry);
    // After a write of CAMERA_STATE or CAMERA_RESET that may have taken.
    void FollowStateWrite(int index, std::uint32_t value, Write_result result);
    SyncTableAttribute HeldAttribute(int index) const;

    ICameraInterface* m_Camera = nullptr;
    TimeSource& m_Time;
    Link_handle m_Link;
    mutable std::mutex m_AttributeLock;
    std::array<Entry, SYNC_TABLE_SELECT_MAX> m_Entries;
    std::atomic<std::uint32_t> m_Running{0};
    std::atomic<std::uint32_t> m_LastException{0};
    kx::Logger_record m_Logger;
};

}  // namespace oru
