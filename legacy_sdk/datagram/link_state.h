// The state of one camera link. A link carries one request and its reply at a
// time: whoever sends a request holds its lock until the reply is in, so
// register, text and tap-balance flash exchanges of one camera never cross.
// A failed exchange may leave its reply, or part of it, on the link, where
// the next request of any of them would take it for its own: the link stays
// unsettled until a reply is known to be the one asked for.
#pragma once

#include <mutex>

#include "datagram/time_source.h"

class ICameraInterface;

namespace oru {

// Thread contract: lock() from any thread; the other calls only while holding it.
class Link_state {
public:
    Link_state() = default;
    Link_state(const Link_state&) = delete;
    Link_state& operator=(const Link_state&) = delete;

    std::mutex& lock() { return m_Lock; }

    // Before a request: drops what came in since a failure.
    void before_request(ICameraInterface& camera, TimeSource& time);
    // A failed exchange: drops what it left on the link and leaves the link
    // unsettled. Answers false, for the failure.
    bool unsettle(ICameraInterface& camera, TimeSource& time);
    // Whether a reply just read is its request's own: on an unsettled link it
    // is only when nothing follows it (a late reply is followed by the one
    // asked for). Settles the link when it is; the caller logs when it is not.
    bool settled(ICameraInterface& camera, TimeSource& time);

private:
    std::mutex m_Lock;
    bool m_Unsettled = false;  // guarded by m_Lock
};

// An exchanger's way to its link: a state of its own until the link's owner
// hands it the one all exchangers of the link share. Thread contract:
// share() before the first exchange; the state from any thread.
class Link_handle {
public:
    Link_handle() = default;
    Link_handle(const Link_handle&) = delete;
    Link_handle& operator=(const Link_handle&) = delete;

    void share(Link_state& link) { m_Link = &link; }
    Link_state& operator*() const { return *m_Link; }
    Link_state* operator->() const { return m_Link; }

private:
    Link_state m_Own;
    Link_state* m_Link = &m_Own;
};

}  // namespace oru
