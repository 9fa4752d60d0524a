// Text commands to a legacy camera and its text replies, in datagrams of id 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "datagram/datagram.h"
#include "datagram/link_state.h"
#include "datagram/time_source.h"
#include "unified_sdk_kernel/logger_record.h"

class ICameraInterface;

namespace oru {

// Longest text a datagram carries.
constexpr std::size_t text_command_max = 250;

// Thread contract: Exchange may run on any thread. Send and Recv alone take
// no lock: their caller holds LinkLock() from the request to its reply.
class TextProtocol {
public:
    // group_id is the camera's instance name; time is the system's unless a test replaces it.
    explicit TextProtocol(const char* group_id, TimeSource& time = system_time_source());
    TextProtocol(const TextProtocol&) = delete;
    TextProtocol& operator=(const TextProtocol&) = delete;

    // Not owned; set before the first exchange.
    void SetCamera(ICameraInterface* camera) { m_Camera = camera; }
    bool HasCamera() const { return m_Camera != nullptr; }
    // The state of the camera's link, shared with its other exchangers; set before the first exchange.
    void ShareLink(Link_state& link) { m_Link.share(link); }
    std::mutex& LinkLock() const { return m_Link->lock(); }

    // Send, then Recv into reply, or into a dropped buffer when reply is
    // null, all under the link lock.
    bool Exchange(const char* text, char* reply = nullptr, std::size_t size = 0);

    // Sends the text as it is: a line end the camera needs is part of it.
    // True once handed to the camera interface; false without one, for a
    // text longer than 250 characters, or when the link cannot be settled
    // after an earlier exchange gave up (Link_state).
    bool Send(const char* text);
    // Receives the reply to the last command into out (size bytes, always
    // terminated): the payload without its last three bytes, cut to fit.
    // Replies owed to earlier requests of the link are dropped on the way.
    bool Recv(char* out, std::size_t size);

private:
    void LogMissingReply(const Reply& reply);

    ICameraInterface* m_Camera = nullptr;
    TimeSource& m_Time;
    Link_handle m_Link;
    kx::Logger_record m_Logger;
};

}  // namespace oru
