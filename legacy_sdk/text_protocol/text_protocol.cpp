/*
 * Sends a text command to the camera as one datagram and reads the text of its reply, with m_Link
 * tracking requests that still owe replies. Exchange holds LinkLock() across Send and Recv, so no
 * other exchange can come between a command and its reply. Send asks the link whether a new
 * request may go out, then records what SendData returned. Recv asks the link for the reply to the
 * text datagram and copies its text into the caller's buffer. When no whole reply arrives,
 * LogMissingReply logs the stage that failed.
 */
#include "text_protocol/text_protocol.h"

#include <algorithm>
#include <array>
#include <cstring>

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
    // A null text is given a length one past the limit, so it is refused by the check below.
    std::size_t length = text ? std::strlen(text) : text_command_max + 1;
    if (length > text_command_max) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: text of %d characters does not fit a datagram",
                static_cast<int>(length));
        return false;
    }
    if (!m_Link->before_request(*m_Camera, m_Time, DATAGRAM_ID_TEXT, false)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: \"%s\" not sent: the link still owes replies to earlier requests",
                text);
        return false;
    }
    ORU_LOG(m_Logger, log_trace, "Sending \"%s\"", text);
    // The buffer is zeroed, so header bytes not set below go out as zero.
    std::array<std::uint8_t, datagram_header_size + text_command_max> datagram{};
    datagram[0] = DATAGRAM_ID_TEXT;
    datagram[2] = static_cast<std::uint8_t>(length);
    std::memcpy(&datagram[3], text, length);
    auto count = static_cast<std::uint32_t>(datagram_header_size + length);
    // The send result is handed to the link even when the send failed, so the link's record
    // matches what was attempted.
    m_Link->request_sent(DATAGRAM_ID_TEXT, m_Camera->SendData(count, datagram.data()), count);
    ORU_LOG(m_Logger, log_trace, "datagram:%4d len:%d ", DATAGRAM_ID_TEXT, static_cast<int>(count));
    return true;
}

bool TextProtocol::Exchange(const char* text, char* reply, std::size_t size)
{
    std::lock_guard<std::mutex> hold(LinkLock());
    if (!Send(text)) return false;  // also without a camera
    char dropped[256];
    // With no reply buffer the reply is still read, into a scratch buffer, so it is consumed and
    // not left for the next command.
    return reply != nullptr ? Recv(reply, size) : Recv(dropped, sizeof dropped);
}

bool TextProtocol::Recv(char* out, std::size_t size)
{
    // The buffer is emptied first, so on every failure the caller sees an empty string.
    if (out && size)
        out[0] = '\0';
    if (!m_Camera)
        return false;
    const Reply reply = m_Link->receive_reply(*m_Camera, m_Time, DATAGRAM_ID_TEXT);
    if (reply.failure != Reply_failure::none) {
        LogMissingReply(reply);
        return false;
    }
    const auto length = static_cast<std::uint32_t>(reply.datagram.size() - datagram_header_size);
    ORU_LOG(m_Logger, log_trace, "datagram_id:%d   len:%d", reply.datagram[0], static_cast<int>(length));
    if (out && size) {
        // Example: a 10-byte payload gives 7 characters of text; a buffer size of 5 caps that at
        // 4, which leaves room for the NUL.
        std::size_t text_length = length > reply_trailer ? length - reply_trailer : 0;
        text_length = std::min(text_length, size - 1);
        std::copy_n(reply.datagram.begin() + datagram_header_size, text_length, out);
        out[text_length] = '\0';
    }
    ORU_LOG(m_Logger, log_trace, "EXIT");
    return true;
}

void TextProtocol::LogMissingReply(const Reply& reply)
{
    // Each case reports how many bytes were still owed and how many had arrived at the stage that
    // timed out.
    switch (reply.failure) {
    case Reply_failure::header_timeout:
        ORU_LOG(m_Logger, log_error,
                "\n***ERROR***: TextProtocol::Recv() - stage 1, timeout (timeout_ms:%d) bytes_to_recv:%d rx_index:%d "
                "str:\"\"\n",
                static_cast<int>(datagram_stage_budget_ms), static_cast<int>(datagram_header_size - reply.received),
                static_cast<int>(reply.received));
        break;
    case Reply_failure::payload_too_long:
        ORU_LOG(m_Logger, log_error, "***ERROR***: TextProtocol::Recv() - bad length value %d\n",
                static_cast<int>(reply.length));
        break;
    case Reply_failure::payload_timeout:
        ORU_LOG(m_Logger, log_error,
                "***ERROR***: stage 2, timeout (timeout_ms:%d) bytes_to_recv:%d rx_index:%d str:\"\"",
                static_cast<int>(datagram_stage_budget_ms), static_cast<int>(reply.length - reply.received),
                static_cast<int>(reply.received));
        break;
    default:
        ORU_LOG(m_Logger, log_error, "***ERROR***: TextProtocol::Recv() - no whole reply to the command came");
        break;
    }
}

}  // namespace oru
