/*
 * Keeps a linked list of live takes under one mutex: a Take links itself in when constructed and
 * out when destroyed, and claim_for_scratch_pad marks the calling thread's take of an image as
 * run, only once.
 */
#include "camera_control/colour_takes.h"

#include <utility>

namespace oru {

Colour_takes::Take::Take(Colour_takes& takes, const OruImage* image) : m_Takes(takes), m_Image(image)
{
    std::lock_guard<std::mutex> hold(takes.m_Lock);
    m_Next = takes.m_First;
    takes.m_First = this;
}

Colour_takes::Take::~Take()
{
    std::lock_guard<std::mutex> hold(m_Takes.m_Lock);
    // Walks the links to the one that points at this take, so the take must still be listed.
    Take** link = &m_Takes.m_First;
    while (*link != this) link = &(*link)->m_Next;
    *link = m_Next;
}

bool Colour_takes::Take::scratch_pad_ran()
{
    std::lock_guard<std::mutex> hold(m_Takes.m_Lock);
    return m_ScratchPadRan;
}

Colour_takes::Take* Colour_takes::listed(const OruImage* image) const
{
    const std::thread::id self = std::this_thread::get_id();
    for (Take* take = m_First; take != nullptr; take = take->m_Next)
        if (take->m_Image == image && take->m_Thread == self) return take;
    return nullptr;
}

bool Colour_takes::claim_for_scratch_pad(const OruImage* image)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Take* take = listed(image);
    // exchange answers true only to the first claim on a take; later claims, and images with no
    // take on this thread, get false.
    return take != nullptr && !std::exchange(take->m_ScratchPadRan, true);
}

}  // namespace oru
