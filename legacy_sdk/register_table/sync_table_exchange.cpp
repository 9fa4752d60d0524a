// One request and its reply: the register-table exchange under SyncTable's operations.
#include "register_table/sync_table.h"

#include <algorithm>
#include <cstring>

#include "logging/oru_log.h"
#include "oru_camera_interface.h"
#include "platform/clock.h"

namespace oru {

// Sends one prepared request on the register-table datagram channel. It fails with no camera, an
// empty request, a link that refuses the send, or a SendData count short of the request size.
bool SyncTable::Transmit(const Register_request& request, std::uint8_t command, int index, std::uint32_t value,
                         bool retry)
{
    if (m_Camera && request.size) {
        // With retry set, the link treats this as a repeat of the exchange's request, so a reply
        // to any of its copies answers it.
        if (!m_Link->before_request(*m_Camera, m_Time, DATAGRAM_ID_REGISTER_TABLE, retry)) {
            ORU_LOG(m_Logger, log_error,
                    "***ERROR***:command:%s index:%s value:%d) - not sent: the link still owes replies to earlier "
                    "requests",
                    SyncTableCommandName(command).c_str(), sync_table_index_name(index), static_cast<int>(value));
            return false;
        }
        const std::uint32_t sent = m_Camera->SendData(request.size, request.bytes.data());
        // The sent count is reported even when short, so the link's state follows what actually
        // went out.
        m_Link->request_sent(DATAGRAM_ID_REGISTER_TABLE, sent, request.size);
        if (sent == request.size)
            return true;
    }
    // Reached for a missing camera or empty request as well as for a short send; all three log the
    // same text.
    ORU_LOG(m_Logger, log_error, "***ERROR***:command:%s index:%s value:%d) - m_Camera->SendData(len:%d) failed",
            SyncTableCommandName(command).c_str(), sync_table_index_name(index), static_cast<int>(value),
            static_cast<int>(request.size));
    return false;
}

bool SyncTable::CommandSend(std::uint8_t command, int index, std::uint32_t value, bool retry)
{
    return Transmit(register_request(command, static_cast<std::uint32_t>(index), value), command, index, value,
                    retry);
}

// first holds at most the first 4 bytes of data, only for logging. With count 2, two bytes are
// copied and the rest of first stays zero.
bool SyncTable::CommandSend(int index, const void* data, std::uint32_t count)
{
    std::uint32_t first = 0;
    if (data)
        std::memcpy(&first, data, std::min<std::uint32_t>(count, 4));
    return Transmit(register_write_request(static_cast<std::uint32_t>(index), data, count), SYNC_TABLE_CMD_SET,
                    index, first, false);
}

void SyncTable::LogMissingReply(const Reply& reply)
{
    // Only these four failure kinds are logged; any other reply failure passes silently.
    switch (reply.failure) {
    case Reply_failure::header_timeout:
        ORU_LOG(m_Logger, log_error, "timout");
        break;
    case Reply_failure::payload_timeout:
        ORU_LOG(m_Logger, log_error, "timeout");
        break;
    case Reply_failure::exception_header_timeout:
        ORU_LOG(m_Logger, log_error, "timeout in exception");
        break;
    case Reply_failure::not_a_register_reply:
        // Both sizes are printed without the datagram header.
        ORU_LOG(m_Logger, log_error, "***ERROR***: malformed reply (len:%d, exception len:%d)",
                static_cast<int>(reply.datagram.size() - datagram_header_size),
                static_cast<int>(reply.exception.size() - datagram_header_size));
        break;
    default:
        break;
    }
}

// Receives one reply and accepts it only when all three checks pass. It must be a valid register
// reply. Its data must be exactly 4 bytes for a value, or exact_length bytes when that is
// non-zero. Its exception code must not be negative. Every exception code except BAD INDEX still
// succeeds, leaving the caller to act on wanted.exception.
bool SyncTable::CommandRecv(std::uint8_t command, Reply_wanted& wanted)
{
    // Only ever after a request went out, which needs the camera.
    if (!m_Camera)
        return false;
    platform::TimerResolution resolution;
    const Reply received = m_Link->receive_reply(*m_Camera, m_Time, DATAGRAM_ID_REGISTER_TABLE);
    if (received.failure != Reply_failure::none) {
        LogMissingReply(received);
        return false;
    }
    const auto reply_size = static_cast<std::uint32_t>(received.datagram.size());
    const auto exception_size = static_cast<std::uint32_t>(received.exception.size());
    ORU_LOG(m_Logger, log_trace, "CommandRecv()  datagram exception size :%d",
            static_cast<int>(exception_size - datagram_header_size));

    Register_reply reply = parse_register_reply(received.datagram.data(), reply_size);
    // A value target overrides exact_length. For an attribute read, exact is 56, so a reply
    // carrying 52 bytes fails.
    std::uint32_t exact = wanted.value ? 4 : wanted.exact_length;
    int code = register_exception_code(received.exception.data(), exception_size);
    if (!reply.valid || (exact && reply.data_length != exact) || code < 0) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: malformed reply to %s (id:%d len:%d data_len:%d exception:%d)",
                SyncTableCommandName(command).c_str(), received.datagram[0],
                static_cast<int>(reply_size - datagram_header_size), static_cast<int>(reply.data_length), code);
        return false;
    }
    wanted.exception = code;
    if (code != 0) {
        ORU_LOG(m_Logger, log_trace, "%s", exception_text(code).c_str());
        // BAD INDEX is the only exception that fails the exchange, and it is the only one copied
        // to m_LastException.
        if (code == SYNC_TABLE_EXCEPTION_BAD_INDEX) {
            m_LastException = SYNC_TABLE_EXCEPTION_BAD_INDEX;
            return false;
        }
    }
    if (wanted.buffer) {
        // With buffer_size 32, a 40-byte reply delivers 32 bytes and drops the rest. A 10-byte
        // reply delivers 10 bytes and leaves the rest of the buffer as it was.
        wanted.delivered = std::min(wanted.buffer_size, reply.data_length);
        std::memcpy(wanted.buffer, reply.data, wanted.delivered);
    }
    if (wanted.value) {
        *wanted.value = little_endian32(reply.data);
        ORU_LOG(m_Logger, log_trace, "CommandRecv() value :%d\n", static_cast<int>(*wanted.value));
    }
    return true;
}

}  // namespace oru
