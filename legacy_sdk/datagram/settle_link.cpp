// Settling a camera link before a request: no reply to an earlier request
// may be taken for the new one's.
#include <cstddef>

#include "datagram/datagram.h"
#include "datagram/link_state.h"
#include "oru_camera_interface.h"

namespace oru {

namespace {

// Each settling request that brings its reply settles one kind, so two
// settle any state; the third stands in for one of theirs that is lost.
constexpr int settle_requests_max = 3;

// Requests whose replies tell nothing new and change nothing in the camera: a
// register read of the hardware version, which is read-only, and the "info"
// text command that opening a camera sends anyway.
constexpr std::uint8_t register_settle_request[] = {DATAGRAM_ID_REGISTER_TABLE, 0, 7, 77, 0, 4, 2, 0, 0, 0};
constexpr std::uint8_t text_settle_request[] = {DATAGRAM_ID_TEXT, 0, 6, 'i', 'n', 'f', 'o', '\r', '\n'};

}  // namespace

bool Link_state::before_request(ICameraInterface& camera, TimeSource& time, std::uint8_t kind, bool retry)
{
    if (m_DrainFirst) {
        drain_link(camera, time);
        m_DrainFirst = false;
    }
    const int own = kind_of(kind);
    if (retry && m_ExchangeKind == own && m_Resumable)
        return true;
    end_exchange();
    for (int step = 0; m_Kinds[own].unsure; ++step) {
        if (step == settle_requests_max || !settle_step(camera, time, own))
            return false;
    }
    return true;
}

void Link_state::request_sent(std::uint8_t kind, std::uint32_t sent, std::uint32_t count)
{
    if (sent == 0)
        return;
    m_ExchangeKind = kind_of(kind);
    ++m_Tries;
    // The camera waits for the rest, which the next request's bytes would make up.
    if (sent != count)
        m_Resumable = false;
}

void Link_state::end_exchange()
{
    if (m_Tries > 0)
        mark_unsure(m_ExchangeKind);
    m_ExchangeKind = -1;
    m_Tries = 0;
    m_Resumable = false;
}

bool Link_state::settle_step(ICameraInterface& camera, TimeSource& time, int kind)
{
    const int other = 1 - kind;
    // With both kinds unsure, the replies of the kind that became unsure
    // first were all sent before those of the other: any reply of the other
    // kind shows they have come or never will.
    const int asked = m_Kinds[other].unsure && m_Kinds[kind].since > m_Kinds[other].since ? kind : other;
    // Only a kind that owes nothing knows its next reply to be this request's.
    const bool reply_known = !m_Kinds[asked].unsure;
    const std::uint8_t* request = asked == register_kind ? register_settle_request : text_settle_request;
    const auto size = static_cast<std::uint32_t>(asked == register_kind ? sizeof register_settle_request
                                                                         : sizeof text_settle_request);
    const std::uint32_t sent = camera.SendData(size, request);
    if (sent != size) {
        if (sent != 0)
            mark_unsure(asked);
        return false;
    }
    const Reply reply = read_reply(camera, time, asked, true, reply_known && asked == register_kind);
    if (reply.failure != Reply_failure::none) {
        mark_unsure(asked);
        return true;
    }
    m_Kinds[1 - asked].unsure = false;
    return true;
}

}  // namespace oru
