// Attribute records of the register table: read from the camera once, or overloaded by the host.
#include "register_table/sync_table.h"

#include <cstring>
#include <new>

#include "logging/oru_log.h"
#include "platform/clock.h"

namespace oru {

// Returns the host's overloaded record when there is one. Otherwise it asks the camera for the
// 56-byte record only while the entry's ATTR_UNREAD flag is set, and serves the held copy after
// that. out may be null, in which case a first call only fills the held copy.
bool SyncTable::GetAttribute(int index, SyncTableAttribute* out)
{
    if (!is_sync_table_index(index))
        return false;
    ORU_LOG(m_Logger, log_trace, "SyncTable::GetAttribute(%d %s) enter", index, sync_table_index_name(index));
    // The link lock stays held from the request to its reply, so no other exchange on the link can
    // take this reply or send between the two.
    std::lock_guard<std::mutex> hold(m_Link->lock());
    platform::TimerResolution resolution;
    std::uint32_t began = m_Time.Milliseconds();
    Entry& entry = m_Entries[index];
    SyncTableAttribute attribute;
    bool overloaded = false;
    {
        // The attribute lock is held only for the copy, so readers of held attributes never wait
        // on the camera exchange below.
        std::lock_guard<std::mutex> hold_attribute(m_AttributeLock);
        overloaded = entry.overloaded != nullptr;
        attribute = overloaded ? *entry.overloaded : entry.attribute;
    }
    if (overloaded) {
        ORU_LOG(m_Logger, log_trace, "SyncTable::GetAttribute(%s) - min:%d max:%d PARAMETER ATTRIB are OVERLOADED\n",
                sync_table_index_name(index), attribute.min, attribute.max);
    } else {
        ORU_LOG(m_Logger, log_trace, "SyncTable::GetAttribute(%s) - PARAMETER ATTRIB are NOT OVERLOADED\n",
                sync_table_index_name(index));
    }
    // An overloaded record is never replaced by the camera's. A failed send or receive returns
    // before the flag is cleared, so the next call asks the camera again.
    if (!overloaded && (entry.flags & SYNC_TABLE_FLAG_ATTR_UNREAD)) {
        // Cleared first, so a BAD INDEX that CommandRecv records belongs to this exchange.
        m_LastException = 0;
        if (!CommandSend(SYNC_TABLE_CMD_GET_ATTRIBUTES, index, 0)) {
            ORU_LOG(m_Logger, log_error, "CommandSend(SYNC_TABLE_CMD_GET_ATTRIBUTES) %d %s failed", index,
                    sync_table_index_name(index));
            return false;
        }
        std::uint8_t data[sizeof(SyncTableAttribute)] = {};
        Reply_wanted wanted;
        wanted.buffer = data;
        wanted.buffer_size = sizeof data;
        // Setting exact_length to the record size makes CommandRecv reject a reply whose data is
        // not exactly 56 bytes.
        wanted.exact_length = sizeof data;
        if (!CommandRecv(SYNC_TABLE_CMD_GET_ATTRIBUTES, wanted)) {
            ORU_LOG(m_Logger, log_error, "CommandRecv(SYNC_TABLE_CMD_GET_ATTRIBUTES) %d %s failed", index,
                    sync_table_index_name(index));
            return false;
        }
        std::memcpy(&attribute, data, sizeof attribute);
        // Forces a terminator into the last byte of the 36-byte name, so the %s logging below
        // stops inside the field even when the camera filled it.
        attribute.name[sizeof attribute.name - 1] = '\0';
        {
            std::lock_guard<std::mutex> hold_attribute(m_AttributeLock);
            entry.attribute = attribute;
        }
        entry.attribute_time = m_Time.Milliseconds();
        entry.flags &= ~std::uint32_t{SYNC_TABLE_FLAG_ATTR_UNREAD};
    }
    if (out)
        *out = attribute;
    ORU_LOG(m_Logger, log_trace, " name:%15s  flags:0x%08x min:%5d max:%5d def:%5d\n", attribute.name,
            attribute.flags, attribute.min, attribute.max, attribute.def);
    ORU_LOG(m_Logger, log_trace, "%3d (%s)) - exit success. took %d ms", index, sync_table_index_name(index),
            static_cast<int>(m_Time.Milliseconds() - began));
    return true;
}

// Installs a host record that GetAttribute returns in place of the camera's. A later call
// overwrites the same allocation, and the plain record is replaced too. The entry's value becomes
// def, so HeldValue reports def until a read or write changes it.
bool SyncTable::OverloadAttr(int index, const SyncTableAttribute* attribute)
{
    if (!is_sync_table_index(index) || !attribute)
        return false;
    ORU_LOG(m_Logger, log_trace, "SyncTable::OverloadAttr(index:%s)\n", sync_table_index_name(index));
    Entry& entry = m_Entries[index];
    std::lock_guard<std::mutex> hold_attribute(m_AttributeLock);
    if (!entry.overloaded) {
        entry.overloaded.reset(new (std::nothrow) SyncTableAttribute);
        // On a failed allocation the entry is left untouched.
        if (!entry.overloaded)
            return false;
    }
    *entry.overloaded = *attribute;
    entry.overloaded->name[sizeof attribute->name - 1] = '\0';
    entry.attribute = *entry.overloaded;
    entry.value.set(static_cast<std::uint32_t>(attribute->def));
    return true;
}

}  // namespace oru
