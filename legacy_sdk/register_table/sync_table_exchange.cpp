// One request and its reply: the register-table exchange under SyncTable's operations.
#include "register_table/sync_table.h"

#include <algorithm>
#include <cstring>

#include "logging/oru_log.h"
#include "oru_camera_interface.h"
#include "platform/clock.h"

namespace oru {

bool SyncTable::Transmit(const Register_request& request, std::uint8_t command, int index, std::uint32_t value)
{
    if (m_Camera)
        m_Link->before_request(*m_Camera, m_Time);
    if (m_Camera && request.size && m_Camera->SendData(request.size, request.bytes.data()) == request.size)
        return true;
    ORU_LOG(m_Logger, log_error, "***ERROR***:command:%s index:%s value:%d) - m_Camera->SendData(len:%d) failed",
            SyncTableCommandName(command).c_str(), sync_table_index_name(index), static_cast<int>(value),
            static_cast<int>(request.size));
    return false;
}

bool SyncTable::CommandSend(std::uint8_t command, int index, std::uint32_t value)
{
    return Transmit(register_request(command, static_cast<std::uint32_t>(index), value), command, index, value);
}

bool SyncTable::CommandSend(int index, const void* data, std::uint32_t count)
{
    std::uint32_t first = 0;
    if (data)
        std::memcpy(&first, data, std::min<std::uint32_t>(count, 4));
    return Transmit(register_write_request(static_cast<std::uint32_t>(index), data, count), SYNC_TABLE_CMD_SET,
                    index, first);
}

bool SyncTable::ReceiveDatagram(std::array<std::uint8_t, 3 + register_payload_max>& datagram, std::uint32_t& size,
                                const char* header_timeout_text, const char* payload_timeout_text)
{
    if (!receive_stage(*m_Camera, m_Time, datagram.data(), datagram_header_size).complete) {
        if (header_timeout_text)
            ORU_LOG(m_Logger, log_error, "%s", header_timeout_text);
        return false;
    }
    std::uint32_t payload = datagram_payload_length(datagram.data());
    if (payload > register_payload_max)
        return false;
    if (!receive_stage(*m_Camera, m_Time, datagram.data() + datagram_header_size, payload).complete) {
        if (payload_timeout_text)
            ORU_LOG(m_Logger, log_error, "%s", payload_timeout_text);
        return false;
    }
    size = datagram_header_size + payload;
    return true;
}

bool SyncTable::CommandRecv(std::uint8_t command, Reply_wanted& wanted)
{
    // Only ever after a request went out, which needs the camera.
    if (!m_Camera)
        return false;
    platform::TimerResolution resolution;
    // Per call: exchanges of several tables run at once.
    std::array<std::uint8_t, 3 + register_payload_max> reply_datagram;
    std::array<std::uint8_t, 3 + register_payload_max> exception_datagram;
    std::uint32_t reply_size = 0;
    std::uint32_t exception_size = 0;
    if (!ReceiveDatagram(reply_datagram, reply_size, "timout", "timeout"))
        return m_Link->unsettle(*m_Camera, m_Time);
    // The exception datagram is read even after a bad reply, so the next
    // exchange starts at a datagram boundary.
    if (!ReceiveDatagram(exception_datagram, exception_size, "timeout in exception", nullptr))
        return m_Link->unsettle(*m_Camera, m_Time);
    ORU_LOG(m_Logger, log_trace, "CommandRecv()  datagram exception size :%d",
            static_cast<int>(exception_size - datagram_header_size));

    Register_reply reply = parse_register_reply(reply_datagram.data(), reply_size);
    std::uint32_t exact = wanted.value ? 4 : wanted.exact_length;
    int code = register_exception_code(exception_datagram.data(), exception_size);
    if (!reply.valid || (exact && reply.data_length != exact) || code < 0) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: malformed reply to %s (id:%d len:%d data_len:%d exception:%d)",
                SyncTableCommandName(command).c_str(), reply_datagram[0],
                static_cast<int>(reply_size - datagram_header_size), static_cast<int>(reply.data_length), code);
        return m_Link->unsettle(*m_Camera, m_Time);
    }
    if (!m_Link->settled(*m_Camera, m_Time)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: more bytes followed the reply: it answered an earlier request");
        return false;
    }
    if (code != 0) {
        ORU_LOG(m_Logger, log_trace, "%s", exception_text(code).c_str());
        if (code == SYNC_TABLE_EXCEPTION_BAD_INDEX) {
            m_LastException = SYNC_TABLE_EXCEPTION_BAD_INDEX;
            return false;
        }
    }
    if (wanted.buffer) {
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
