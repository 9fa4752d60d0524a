#include "text_protocol/text_protocol.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "datagram/datagram.h"
#include "logging/oru_log.h"
#include "oru_camera_interface.h"

namespace oru {

namespace {

// The reply's text: its payload less the last three bytes.
constexpr std::uint32_t reply_trailer = 3;

}  // namespace

TextProtocol::TextProtocol(const char* group_id, TimeSource& time) : m_Time(time), m_Logger("TextProtocol", group_id)
{
}

bool TextProtocol::Send(const char* text)
{
    ORU_LOG(m_Logger, log_trace, "ENTRY");
    if (!m_Camera) {
        ORU_LOG(m_Logger, log_trace, "m_Camera is 0");
        return false;
    }
    std::size_t length = text ? std::strlen(text) : text_command_max + 1;
    if (length > text_command_max) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: text of %d characters does not fit a datagram",
                static_cast<int>(length));
        return false;
    }
    m_Link->before_request(*m_Camera, m_Time);
    ORU_LOG(m_Logger, log_trace, "Sending \"%s\"", text);
    std::array<std::uint8_t, datagram_header_size + text_command_max> datagram{};
    datagram[0] = DATAGRAM_ID_TEXT;
    datagram[2] = static_cast<std::uint8_t>(length);
    std::memcpy(&datagram[3], text, length);
    auto count = static_cast<std::uint32_t>(datagram_header_size + length);
    m_Camera->SendData(count, datagram.data());
    ORU_LOG(m_Logger, log_trace, "datagram:%4d len:%d ", DATAGRAM_ID_TEXT, static_cast<int>(count));
    return true;
}

bool TextProtocol::Exchange(const char* text, char* reply, std::size_t size)
{
    std::lock_guard<std::mutex> hold(LinkLock());
    if (!Send(text)) return false;  // also without a camera
    char dropped[256];
    return reply != nullptr ? Recv(reply, size) : Recv(dropped, sizeof dropped);
}

bool TextProtocol::Recv(char* out, std::size_t size)
{
    if (out && size)
        out[0] = '\0';
    if (!m_Camera)
        return false;
    std::uint8_t header[datagram_header_size] = {};
    Stage_result stage = receive_stage(*m_Camera, m_Time, header, datagram_header_size);
    if (!stage.complete) {
        ORU_LOG(m_Logger, log_error,
                "\n***ERROR***: TextProtocol::Recv() - stage 1, timeout (timeout_ms:%d) bytes_to_recv:%d rx_index:%d "
                "str:\"%s\"\n",
                static_cast<int>(datagram_stage_budget_ms), static_cast<int>(datagram_header_size - stage.received),
                static_cast<int>(stage.received), out && size ? out : "");
        return m_Link->unsettle(*m_Camera, m_Time);
    }
    std::uint32_t length = datagram_payload_length(header);
    ORU_LOG(m_Logger, log_trace, "datagram_id:%d   len:%d", header[0], static_cast<int>(length));
    if (length > text_reply_max) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: TextProtocol::Recv() - bad length value %d\n",
                static_cast<int>(length));
        return m_Link->unsettle(*m_Camera, m_Time);
    }
    std::vector<std::uint8_t> payload(length);
    stage = receive_stage(*m_Camera, m_Time, payload.data(), length);
    if (!stage.complete) {
        ORU_LOG(m_Logger, log_error,
                "***ERROR***: stage 2, timeout (timeout_ms:%d) bytes_to_recv:%d rx_index:%d str:\"%s\"",
                static_cast<int>(datagram_stage_budget_ms), static_cast<int>(length - stage.received),
                static_cast<int>(stage.received), out && size ? out : "");
        return m_Link->unsettle(*m_Camera, m_Time);
    }
    if (!m_Link->settled(*m_Camera, m_Time)) {
        ORU_LOG(m_Logger, log_error,
                "***ERROR***: TextProtocol::Recv() - more bytes followed the reply: it answered an earlier command");
        return false;
    }
    if (out && size) {
        std::size_t text_length = length > reply_trailer ? length - reply_trailer : 0;
        text_length = std::min(text_length, size - 1);
        std::copy_n(payload.begin(), text_length, out);
        out[text_length] = '\0';
    }
    ORU_LOG(m_Logger, log_trace, "EXIT");
    return true;
}

}  // namespace oru
