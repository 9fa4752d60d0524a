// The state of one camera link. A link carries one exchange at a time:
// whoever sends a request holds its lock until the reply is in, so register,
// text and tap-balance flash exchanges of one camera never cross.
// Replies do not say which request they answer, but the camera answers in
// order. So the link keeps the requests whose replies it still owes, oldest
// first: a reply that comes late answers the oldest of them, not the request
// just sent. When part of a reply is lost the link no longer knows what it
// owes; it drops what comes in and starts again from nothing owed.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "datagram/time_source.h"

class ICameraInterface;

namespace oru {

// How a wait for the reply to the exchange under way ended.
enum class Reply_failure {
    none,
    header_timeout,             // nothing, or part of a header, came in time
    payload_too_long,           // the header announced more than its kind of datagram carries
    payload_timeout,
    exception_header_timeout,   // a register reply without its exception datagram
    exception_payload_timeout,
};

struct Reply {
    Reply_failure failure = Reply_failure::none;
    std::uint32_t received = 0;           // bytes of the stage that failed
    std::uint32_t length = 0;             // payload length the failing datagram announced
    std::vector<std::uint8_t> datagram;   // header included
    std::vector<std::uint8_t> exception;  // a register reply's exception datagram, header included
};

// Thread contract: lock() from any thread; the other calls only while holding it.
class Link_state {
public:
    Link_state() = default;
    Link_state(const Link_state&) = delete;
    Link_state& operator=(const Link_state&) = delete;

    std::mutex& lock() { return m_Lock; }

    // Before a request: a link that lost count, or that has owed a reply for
    // longer than any reply is late, drops what came in and owes nothing.
    void before_request(ICameraInterface& camera, TimeSource& time);
    // After SendData: sent of count bytes of a request with this datagram id
    // were taken. A retry continues the exchange its first request began:
    // a reply to either answers it.
    void request_sent(std::uint8_t datagram_id, std::uint32_t sent, std::uint32_t count, bool retry,
                      TimeSource& time);
    // Reads replies until the one that answers the exchange under way, and
    // drops those owed to earlier requests on the way. A link that counts
    // no reply owed takes the next one for the exchange's, of its kind
    // (DATAGRAM_ID_*).
    Reply receive_reply(ICameraInterface& camera, TimeSource& time, std::uint8_t exchange_kind);

private:
    struct Owed {
        std::uint8_t kind;  // the request's datagram id
        std::uint32_t exchange;
    };

    bool owes(std::uint8_t kind) const;
    // Which kind of reply a datagram of this id starts.
    std::uint8_t reply_kind(std::uint8_t datagram_id, std::uint8_t exchange_kind) const;
    // Whether a whole reply of this kind answers the exchange under way; forgets its request.
    bool answers_this_exchange(std::uint8_t kind);
    // Nothing came: replies to requests before the last one would have come
    // ahead of its own, so only the last one's may still come.
    void nothing_came();
    // Part of a reply was lost: drops what is on the link and loses count.
    void lose_count(ICameraInterface& camera, TimeSource& time);

    std::mutex m_Lock;
    // All guarded by m_Lock.
    std::deque<Owed> m_Owed;
    std::uint32_t m_Exchange = 0;
    std::uint32_t m_OwingSince = 0;  // ms; while m_Owed is not empty
    bool m_CountLost = false;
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
