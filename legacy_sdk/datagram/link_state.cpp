#include "datagram/link_state.h"

#include "datagram/datagram.h"

namespace oru {

void Link_state::before_request(ICameraInterface& camera, TimeSource& time)
{
    if (m_Unsettled)
        drain_link(camera, time);
}

bool Link_state::unsettle(ICameraInterface& camera, TimeSource& time)
{
    drain_link(camera, time);
    m_Unsettled = true;
    return false;
}

bool Link_state::settled(ICameraInterface& camera, TimeSource& time)
{
    if (!m_Unsettled)
        return true;
    if (drain_link(camera, time) != 0)
        return false;
    m_Unsettled = false;
    return true;
}

}  // namespace oru
