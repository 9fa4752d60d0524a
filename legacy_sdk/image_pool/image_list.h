// One of the image pool's three lists: circular, singly linked through the
// images' next fields, around a sentinel record.
#pragma once

#include <mutex>

#include "image_pool/oru_image_internal.h"
#include "unified_sdk_kernel/logger_record.h"

namespace oru {

// Thread contract: every operation takes the list's own lock.
class ImageList {
public:
    // name is a literal such as "m_ImageListFree"; lines go to logger.
    ImageList(const char* name, const kx::Logger_record& logger);
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    const char* Name() const { return m_Name; }
    int Count() const;

    // The first (oldest) or the last (newest) image, unlinked; null when empty.
    OruImageInternal* Dequeue();
    OruImageInternal* DequeueTail();
    // Links an image after the last one. An image already in a list (this or
    // another) is refused: linking it twice would break both lists.
    bool Enqueue(OruImageInternal* image);
    // Unlinks the image; null when it is not in this list.
    OruImageInternal* Remove(const OruImage* image);

private:
    OruImageInternal* Unlink(OruImageInternal* before, OruImageInternal* image);

    mutable std::mutex m_Lock;
    const char* m_Name;
    int m_Count = 0;
    OruImageInternal m_Sentinel;
    OruImageInternal* m_Tail;
    const kx::Logger_record& m_Logger;
};

}  // namespace oru
