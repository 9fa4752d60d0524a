// The state of one camera link. A link carries one exchange at a time:
// whoever sends a request holds its lock until the reply is in, so register,
// text and tap-balance flash exchanges of one camera never cross.
// Replies carry no request number, so a late reply looks like the reply to
// the request just sent, and no wait tells a reply that is late from one that
// never comes. What a reply does carry is its kind (register datagrams id 0,
// text datagrams any other id), and the camera answers in order. So after an
// exchange gave up, the link counts its kind unsure: a reply of that kind
// may still come, late by any time. Before the next exchange of an unsure
// kind the link settles it: it sends a harmless request of the other kind
// and drops every datagram of the unsure kind until that request's reply
// comes, which shows that every reply sent before it has come or never will.
// A lost reply thus costs one wait, and a late one is dropped, however late.
#pragma once

#include <cstdint>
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
    // The two datagrams are not framed as a register reply and its exception:
    // one is another request's (an exception datagram left over, a text reply
    // with id 0), or the camera garbled its reply.
    not_a_register_reply,
};

struct Reply {
    Reply_failure failure = Reply_failure::none;
    std::uint32_t received = 0;           // bytes of the stage that failed
    std::uint32_t length = 0;             // payload length the failing datagram announced
    bool framing_lost = false;            // bytes were dropped: where the next datagram starts is not known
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

    // Before a request of this kind (DATAGRAM_ID_*): settles the link when a
    // reply of the kind to an earlier request may still come. False when it
    // could not be settled: the request must not go, the exchange fails. A
    // retry repeats the request of an exchange whose reply did not come; it
    // goes unsettled while nothing but that exchange's own replies can come,
    // so a late reply to an earlier try answers it.
    bool before_request(ICameraInterface& camera, TimeSource& time, std::uint8_t kind, bool retry);
    // After SendData: sent of count bytes of a request of this kind were taken.
    void request_sent(std::uint8_t kind, std::uint32_t sent, std::uint32_t count);
    // Reads until the reply to the exchange under way, dropping replies of
    // the other kind that the link counts unsure (and, waiting for a register
    // reply, register datagrams not framed as one). While no other reply can
    // come, the next datagram is taken for the exchange's whatever its id. A
    // register reply and exception datagram not framed as such fail the
    // exchange and leave its kind unsure: they may be another request's.
    Reply receive_reply(ICameraInterface& camera, TimeSource& time, std::uint8_t kind);

private:
    struct Kind_state {
        bool unsure = false;
        std::uint32_t since = 0;  // orders the kinds that became unsure
    };

    // Reads datagrams until a whole one of kind wanted (with its exception
    // datagram when paired), dropping datagrams of the other kind when
    // drop_other, else taking every datagram for one of kind wanted.
    Reply read_reply(ICameraInterface& camera, TimeSource& time, int wanted, bool drop_other, bool paired);
    // One settling request; false when the link did not take it whole.
    bool settle_step(ICameraInterface& camera, TimeSource& time, int kind);
    // A request of an exchange that got no reply leaves its kind unsure.
    void end_exchange();
    void mark_unsure(int kind);
    void lost_framing(ICameraInterface& camera, TimeSource& time);

    std::mutex m_Lock;
    // All guarded by m_Lock.
    Kind_state m_Kinds[2];  // register, text
    std::uint32_t m_Marks = 0;
    bool m_DrainFirst = false;  // framing was lost since the last request
    // The exchange under way.
    int m_ExchangeKind = -1;
    std::uint32_t m_Tries = 0;   // its requests sent
    bool m_Resumable = false;    // its last wait ended at a datagram's start with nothing read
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
