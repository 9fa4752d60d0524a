/*
 * Implements the pool's circular, singly linked image lists, each guarded by its own mutex. An
 * empty list is the sentinel pointing at itself, with m_Tail on the sentinel. Every linked image's
 * next is non-null, and the last one's points back at the sentinel; this is how Enqueue spots an
 * image already in a list. Each public call locks, and Dequeue, DequeueTail and Remove hand the
 * unlinking to Unlink, which keeps m_Tail and m_Count in step.
 */
#include "image_pool/image_list.h"

#include "logging/oru_log.h"

namespace oru {

namespace {

unsigned long long address(const void* image) { return reinterpret_cast<std::uintptr_t>(image); }

}  // namespace

ImageList::ImageList(const char* name, const kx::Logger_record& logger)
    : m_Name(name), m_Tail(&m_Sentinel), m_Logger(logger)
{
    m_Sentinel.next = &m_Sentinel;
}

int ImageList::Count() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Count;
}

// Caller holds the lock and passes the record whose next is image. Clearing next marks the image
// as in no list, so it may be enqueued again.
OruImageInternal* ImageList::Unlink(OruImageInternal* before, OruImageInternal* image)
{
    before->next = image->next;
    if (m_Tail == image)
        m_Tail = before;
    image->next = nullptr;
    --m_Count;
    return image;
}

OruImageInternal* ImageList::Dequeue()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Sentinel.next == &m_Sentinel) {
        ORU_LOG(m_Logger, log_trace, "list:%s  list->head->next == list->head, returning 0", m_Name);
        return nullptr;
    }
    OruImageInternal* image = Unlink(&m_Sentinel, m_Sentinel.next);
    ORU_LOG(m_Logger, log_trace, "list:%s image: 0x%0llx list->num:%d", m_Name, address(image), m_Count);
    return image;
}

OruImageInternal* ImageList::DequeueTail()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Sentinel.next == &m_Sentinel) {
        ORU_LOG(m_Logger, log_trace, "list:%s  list->head->next == list->head, returning 0", m_Name);
        return nullptr;
    }
    // The list is singly linked, so finding the record before the tail walks the whole list.
    OruImageInternal* before = &m_Sentinel;
    while (before->next != m_Tail)
        before = before->next;
    OruImageInternal* image = Unlink(before, m_Tail);
    ORU_LOG(m_Logger, log_trace, "list:%s image: 0x%0llx list->num:%d", m_Name, address(image), m_Count);
    return image;
}

bool ImageList::Enqueue(OruImageInternal* image)
{
    if (!image)
        return false;
    std::lock_guard<std::mutex> hold(m_Lock);
    if (image->next) {
        ORU_LOG(m_Logger, log_trace, "***********************DUPLICATE IMAGE IN %s", m_Name);
        return false;
    }
    image->next = &m_Sentinel;
    m_Tail->next = image;
    m_Tail = image;
    ++m_Count;
    ORU_LOG(m_Logger, log_trace, "list:%s image: 0x%0llx list->num:%d", m_Name, address(image), m_Count);
    return true;
}

OruImageInternal* ImageList::Remove(const OruImage* image)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // A null image fails the loop condition at once and falls through to the failure log.
    for (OruImageInternal* before = &m_Sentinel; image && before->next != &m_Sentinel; before = before->next) {
        if (static_cast<const OruImage*>(before->next) != image)
            continue;
        OruImageInternal* removed = Unlink(before, before->next);
        ORU_LOG(m_Logger, log_trace, "successfully removed image:0x%08llx from %s list", address(removed), m_Name);
        return removed;
    }
    ORU_LOG(m_Logger, log_error, "***FAILED*** to removed image:0x%08llx from %s list", address(image), m_Name);
    return nullptr;
}

}  // namespace oru
