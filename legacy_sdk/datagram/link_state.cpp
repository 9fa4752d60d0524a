#include "datagram/link_state.h"

#include <algorithm>

#include "datagram/datagram.h"

namespace oru {

namespace {

// A reply this long after its request is taken as lost: a read gives up long
// before (four tries of five seconds), and the requests a late reply was
// counted behind are all answered well within it.
constexpr std::uint32_t owed_reply_lifetime_ms = 30000;

std::uint32_t payload_max(std::uint8_t datagram_id)
{
    return datagram_id == DATAGRAM_ID_REGISTER_TABLE ? register_payload_max : text_reply_max;
}

// The rest of a datagram whose header is in bytes, up to the longest payload
// of its kind. Fills the failure fields of reply when it does not come whole.
bool read_payload(ICameraInterface& camera, TimeSource& time, std::vector<std::uint8_t>& bytes, std::uint8_t kind,
                  Reply& reply, bool exception)
{
    reply.length = datagram_payload_length(bytes.data());
    if (reply.length > payload_max(kind)) {
        reply.failure = Reply_failure::payload_too_long;
        return false;
    }
    bytes.resize(datagram_header_size + reply.length);
    const Stage_result stage = receive_stage(camera, time, bytes.data() + datagram_header_size, reply.length);
    if (!stage.complete) {
        reply.failure = exception ? Reply_failure::exception_payload_timeout : Reply_failure::payload_timeout;
        reply.received = stage.received;
    }
    return stage.complete;
}

bool read_header(ICameraInterface& camera, TimeSource& time, std::vector<std::uint8_t>& bytes, Reply& reply,
                 bool exception)
{
    bytes.assign(datagram_header_size, 0);
    const Stage_result stage = receive_stage(camera, time, bytes.data(), datagram_header_size);
    if (!stage.complete) {
        reply.failure = exception ? Reply_failure::exception_header_timeout : Reply_failure::header_timeout;
        reply.received = stage.received;
    }
    return stage.complete;
}

}  // namespace

void Link_state::before_request(ICameraInterface& camera, TimeSource& time)
{
    if (!m_Owed.empty() && time.Milliseconds() - m_OwingSince > owed_reply_lifetime_ms)
        m_CountLost = true;
    if (!m_CountLost)
        return;
    drain_link(camera, time);
    m_Owed.clear();
    m_CountLost = false;
}

void Link_state::request_sent(std::uint8_t datagram_id, std::uint32_t sent, std::uint32_t count, bool retry,
                              TimeSource& time)
{
    if (sent == 0)
        return;
    // Part of a request leaves the camera waiting for the rest, which the
    // next request's bytes would make up.
    if (sent != count) {
        m_CountLost = true;
        return;
    }
    if (!retry)
        ++m_Exchange;
    if (m_Owed.empty())
        m_OwingSince = time.Milliseconds();
    m_Owed.push_back({datagram_id, m_Exchange});
}

bool Link_state::owes(std::uint8_t kind) const
{
    return std::any_of(m_Owed.begin(), m_Owed.end(), [kind](const Owed& owed) { return owed.kind == kind; });
}

std::uint8_t Link_state::reply_kind(std::uint8_t datagram_id, std::uint8_t exchange_kind) const
{
    if (m_Owed.empty())
        return exchange_kind;
    if (datagram_id == DATAGRAM_ID_REGISTER_TABLE && owes(DATAGRAM_ID_REGISTER_TABLE))
        return DATAGRAM_ID_REGISTER_TABLE;
    // The id of a text reply is not looked at.
    return owes(DATAGRAM_ID_TEXT) ? DATAGRAM_ID_TEXT : DATAGRAM_ID_REGISTER_TABLE;
}

bool Link_state::answers_this_exchange(std::uint8_t kind)
{
    const auto owed = std::find_if(m_Owed.begin(), m_Owed.end(), [kind](const Owed& o) { return o.kind == kind; });
    if (owed == m_Owed.end())
        return true;
    const bool this_exchange = owed->exchange == m_Exchange;
    // Requests of the other kind ahead of it went unanswered: the camera
    // answers in order, so their replies would have come first.
    m_Owed.erase(m_Owed.begin(), owed + 1);
    return this_exchange;
}

void Link_state::nothing_came()
{
    while (m_Owed.size() > 1)
        m_Owed.pop_front();
}

void Link_state::lose_count(ICameraInterface& camera, TimeSource& time)
{
    drain_link(camera, time);
    m_CountLost = true;
}

Reply Link_state::receive_reply(ICameraInterface& camera, TimeSource& time, std::uint8_t exchange_kind)
{
    for (;;) {
        Reply reply;
        if (!read_header(camera, time, reply.datagram, reply, false)) {
            if (reply.received == 0)
                nothing_came();
            else
                lose_count(camera, time);
            return reply;
        }
        const std::uint8_t kind = reply_kind(reply.datagram[0], exchange_kind);
        // A register reply is followed by its exception datagram, read even
        // when the reply is not wanted, so the next read starts at a datagram.
        const bool whole = read_payload(camera, time, reply.datagram, kind, reply, false) &&
                           (kind != DATAGRAM_ID_REGISTER_TABLE ||
                            (read_header(camera, time, reply.exception, reply, true) &&
                             read_payload(camera, time, reply.exception, kind, reply, true)));
        if (!whole) {
            lose_count(camera, time);
            return reply;
        }
        if (answers_this_exchange(kind))
            return reply;
    }
}

}  // namespace oru
