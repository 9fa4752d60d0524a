/*
 * Frees an image's buffers on destruction and sizes its three colour planes through the
 * page-buffer functions.
 */
#include "image_pool/oru_image_internal.h"

#include <initializer_list>
#include <limits>

#include "image_pool/page_buffer.h"

namespace oru {

namespace {

// Nulls each plane and zeroes the count, so a second call hands only nulls to release_page_buffer,
// which skips them.
void release_planes(OruColorImage::Planes& planes)
{
    for (std::uint16_t** plane : {&planes.plane0, &planes.plane1, &planes.plane2}) {
        release_page_buffer(*plane);
        *plane = nullptr;
    }
    planes.sample_count = 0;
}

}  // namespace

OruImageInternal::~OruImageInternal()
{
    release_page_buffer(pixel_buffer);
    release_page_buffer(color_buffer);
    release_planes(planes);
}

bool AllocatePlanes(OruColorImage::Planes& planes, std::uint64_t sample_count)
{
    if (sample_count == planes.sample_count)
        return true;
    release_planes(planes);
    if (sample_count == 0)
        return true;
    // Keeps sample_count * 2, the bytes per plane, from overflowing.
    if (sample_count > std::numeric_limits<std::uint64_t>::max() / 2)
        return false;
    for (std::uint16_t** plane : {&planes.plane0, &planes.plane1, &planes.plane2}) {
        *plane = static_cast<std::uint16_t*>(allocate_page_buffer(sample_count * 2));
        if (!*plane) {
            // Planes already made are released, leaving all three null and 0 samples.
            release_planes(planes);
            return false;
        }
    }
    planes.sample_count = sample_count;
    return true;
}

}  // namespace oru
