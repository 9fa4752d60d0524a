// Free text commands and raw datagrams for the application, and the interface
// type as the application numbers it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "camera_control/log_address.h"
#include "camera_control/oru_camera_control.h"
#include "datagram/datagram.h"
#include "logging/oru_log.h"

namespace oru {

bool OruCameraControl::SetTextCommand(const char* text)
{
    // The reply buffer lives on this call's stack, not in the control.
    const Frame frame(*this);
    // Per call: commands to several cameras run at once.
    char reply[text_reply_buffer] = {};
    if (text == nullptr) {
        // A null text is recorded as the last error; a missing camera or a failed exchange fails
        // without setting it.
        m_LastError = ORU_ERROR_NULL_POINTER_SUPPLIED;
        return false;
    }
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::SetTextCommand(\"%s\")\n", text);
    if (m_Camera == nullptr || !ExchangeText(text, reply)) return false;
    // The reply reaches every text-command callback that has been set, and only after a successful
    // exchange.
    m_Callbacks.call([&reply](const Application_callback_set& set) {
        if (set.text_command != nullptr) set.text_command(reply, set.text_command_context);
    });
    return true;
}

bool OruCameraControl::ExchangeText(const char* text, char (&reply)[text_reply_buffer])
{
    // The link lock is held across the send and the receive, so no other exchange can take this
    // command's reply.
    std::lock_guard<std::mutex> hold(m_Link.lock());
    if (!m_TextProtocol.Send(text)) return false;
    const Reply received = m_Link.receive_reply(*m_Camera, system_time_source(), DATAGRAM_ID_TEXT);
    if (received.failure != Reply_failure::none) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: SetTextCommand() failed to receive data timed out.");
        return false;
    }
    const std::size_t length = received.datagram.size() - datagram_header_size;
    ORU_LOG(m_Logger, log_trace, "len:%d", static_cast<int>(length));
    // The copy is capped at 255 bytes, and reply was zeroed, so it stays terminated: a 300-byte
    // payload keeps its first 255 bytes.
    std::copy_n(received.datagram.begin() + datagram_header_size, std::min(length, sizeof reply - 1), reply);
    ORU_LOG(m_Logger, log_trace, "rx_buffer:%s", reply);
    ORU_LOG(m_Logger, log_trace, "rx_buffer:\"%s\"", reply);
    return true;
}

std::uint32_t OruCameraControl::SendData(const void* data, std::uint32_t length)
{
    const Frame frame(*this);
    ORU_LOG(m_Logger, log_trace, "num_tx_bytes:%d data:0x%08x", static_cast<int>(length), log_address(data));
    if (m_Camera == nullptr) {
        ORU_LOG(m_Logger, log_error, "m_Camera == 0, returning 0");
        return 0;
    }
    // A null buffer sends nothing and answers 0 bytes, the same as a missing camera.
    if (data == nullptr) return 0;
    const std::uint32_t sent = m_Camera->SendData(length, data);
    ORU_LOG(m_Logger, log_trace, "returning %d bytes", static_cast<int>(sent));
    return sent;
}

std::uint32_t OruCameraControl::RecvData(void* data, std::uint32_t length, std::uint32_t timeout_ms)
{
    const Frame frame(*this);
    ORU_LOG(m_Logger, log_trace, "num_tx_bytes:%d data:0x%08x timeout_ms:%d", static_cast<int>(length),
            log_address(data), static_cast<int>(timeout_ms));
    if (m_Camera == nullptr) {
        ORU_LOG(m_Logger, log_error, "m_Camera == 0, returning 0");
        return 0;
    }
    ORU_LOG(m_Logger, log_trace, "returning %d bytes", 0);
    if (data == nullptr) return 0;
    // The byte count comes from the camera interface. The log line above always reports 0,
    // whatever is received.
    return m_Camera->RecvData(length, data, timeout_ms);
}

std::uint32_t OruCameraControl::GetCameraInterfaceType()
{
    const Frame frame(*this);
    ICameraInterface* camera = GetCameraInterface();
    if (camera == nullptr) return 0;
    // The application numbers Ethernet 0, frame grabber 1 and USB 2. No camera and unknown types
    // also answer 0, indistinguishable from Ethernet.
    switch (camera->GetInterfaceType()) {
    case CAMERA_TYPE_ORU_FRAMEGRABBER:
        return 1;
    case CAMERA_TYPE_ORU_ETHERNET:
        return 0;
    case CAMERA_TYPE_USB:
        return 2;
    default:
        ORU_LOG(m_Logger, log_information, "Invalid interface type!");
        return 0;
    }
}

}  // namespace oru
