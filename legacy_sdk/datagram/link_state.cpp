// Receiving on a camera link: the reply to the exchange under way, past the
// late replies of the other kind.
#include "datagram/link_state.h"

#include "datagram/datagram.h"

namespace oru {

namespace {

// Datagrams dropped while waiting for one reply, at most: far more than the
// replies that can be owed, and an end for a link that never falls quiet.
constexpr int dropped_datagrams_max = 256;

std::uint32_t size_of(const std::vector<std::uint8_t>& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

std::uint32_t payload_max(int kind) { return kind == register_kind ? register_payload_max : text_reply_max; }

// The rest of a datagram whose header is in bytes, up to the longest payload
// of its kind, within the wait that began at began. Fills the failure fields
// of reply when it does not come whole.
bool read_payload(ICameraInterface& camera, TimeSource& time, std::uint32_t began, std::vector<std::uint8_t>& bytes,
                  int kind, Reply& reply, bool exception)
{
    reply.length = datagram_payload_length(bytes.data());
    if (reply.length > payload_max(kind)) {
        reply.failure = Reply_failure::payload_too_long;
        reply.framing_lost = true;
        return false;
    }
    bytes.resize(datagram_header_size + reply.length);
    const Stage_result stage =
        receive_stage(camera, time, bytes.data() + datagram_header_size, reply.length, began);
    if (!stage.complete) {
        reply.failure = exception ? Reply_failure::exception_payload_timeout : Reply_failure::payload_timeout;
        reply.received = stage.received;
        reply.framing_lost = true;
    }
    return stage.complete;
}

bool read_header(ICameraInterface& camera, TimeSource& time, std::uint32_t began, std::vector<std::uint8_t>& bytes,
                 Reply& reply, bool exception)
{
    bytes.assign(datagram_header_size, 0);
    const Stage_result stage = receive_stage(camera, time, bytes.data(), datagram_header_size, began);
    if (!stage.complete) {
        reply.failure = exception ? Reply_failure::exception_header_timeout : Reply_failure::header_timeout;
        reply.received = stage.received;
        reply.framing_lost = stage.received != 0 || stage.overrun;
    }
    return stage.complete;
}

}  // namespace

Reply Link_state::read_reply(ICameraInterface& camera, TimeSource& time, int wanted, bool drop_other, bool paired)
{
    // One budget for the whole wait: datagrams dropped on the way do not extend it.
    const std::uint32_t began = time.Milliseconds();
    Reply reply;
    for (int dropped = 0; dropped <= dropped_datagrams_max; ++dropped) {
        reply = Reply{};
        if (dropped > 0 && time.Milliseconds() - began > datagram_stage_budget_ms) {
            reply.failure = Reply_failure::header_timeout;
            break;
        }
        if (!read_header(camera, time, began, reply.datagram, reply, false))
            break;
        const int kind = drop_other ? kind_of(reply.datagram[0]) : wanted;
        if (!read_payload(camera, time, began, reply.datagram, kind, reply, false))
            break;
        if (kind != wanted)
            continue;
        // While replies of the other kind may come, only a datagram framed as
        // a register reply starts one: an exception datagram left over, or a
        // text reply sent with id 0, is dropped with them.
        const bool framed_reply = framed_as_register_reply(reply.datagram.data(), size_of(reply.datagram));
        if (drop_other && wanted == register_kind && !framed_reply)
            continue;
        // A register reply is followed by its exception datagram.
        if (paired && (!read_header(camera, time, began, reply.exception, reply, true) ||
                       !read_payload(camera, time, began, reply.exception, kind, reply, true)))
            break;
        if (paired && !(framed_reply && framed_as_register_exception(reply.exception.data(), size_of(reply.exception))))
            reply.failure = Reply_failure::not_a_register_reply;
        return reply;
    }
    if (reply.failure == Reply_failure::none) {
        reply.failure = Reply_failure::header_timeout;
        reply.framing_lost = true;
    }
    if (reply.framing_lost)
        lost_framing(camera, time);
    return reply;
}

Reply Link_state::receive_reply(ICameraInterface& camera, TimeSource& time, std::uint8_t kind)
{
    const int own = kind_of(kind);
    const int other = 1 - own;
    const Reply reply = read_reply(camera, time, own, m_Kinds[other].unsure, own == register_kind);
    if (m_Tries == 0 || m_ExchangeKind != own)
        return reply;
    if (reply.failure != Reply_failure::none) {
        mark_unsure(own);
        m_Resumable = reply.failure == Reply_failure::header_timeout && !reply.framing_lost;
        return reply;
    }
    // The camera answers in order: every reply sent before this exchange's has come or never will.
    m_Kinds[other].unsure = false;
    // After several tries the replies of the others may still come.
    if (m_Tries == 1)
        m_Kinds[own].unsure = false;
    else
        mark_unsure(own);
    m_ExchangeKind = -1;
    m_Tries = 0;
    return reply;
}

void Link_state::mark_unsure(int kind)
{
    if (m_Kinds[kind].unsure)
        return;
    m_Kinds[kind].unsure = true;
    m_Kinds[kind].since = ++m_Marks;
}

void Link_state::lost_framing(ICameraInterface& camera, TimeSource& time)
{
    drain_link(camera, time);
    m_DrainFirst = true;
}

}  // namespace oru
