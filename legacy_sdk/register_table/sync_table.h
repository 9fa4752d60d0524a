// The host's mirror of a camera's register table, and the register-table
// exchanges with the camera through its camera-interface object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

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
    // (is_buffer_index); may be null. Tries a read up to four times.
    virtual bool Get(int index, void* out);
    // Writes the first count bytes of data (at most 246). A write the camera
    // refuses (a constant or read-only register) fails; one it changes (such
    // as a value clamped to its limits) succeeds.
    virtual bool Set(int index, const void* data, std::uint32_t count);
    virtual bool Set(int index, std::uint32_t value);
    // Set(index, value), telling a write the camera refused from one that failed otherwise.
    Write_result Write(int index, std::uint32_t value);
    virtual bool ReservedTrue();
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
    bool IsRunning() const { return m_Running != 0; }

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

    struct Entry {
        SyncTableAttribute attribute;                     // guarded by m_AttributeLock
        std::unique_ptr<SyncTableAttribute> overloaded;  // guarded by m_AttributeLock
        std::atomic<std::uint32_t> flags{SYNC_TABLE_FLAG_ATTR_UNREAD};
        std::atomic<std::uint32_t> target{0};
        std::atomic<std::uint32_t> value{0};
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
