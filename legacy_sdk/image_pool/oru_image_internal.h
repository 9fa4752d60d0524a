// The pool's own form of an image: the application's record plus the link
// of the list the image is in.
#pragma once

#include <cstdint>

#include "oru_sdk.h"

namespace oru {

// Thread contract: one thread at a time; the pool's locks hand it over.
class OruImageInternal final : public OruColorImage {
public:
    OruImageInternal() = default;
    // Releases the pixel buffer, the colour buffer and the planes.
    ~OruImageInternal() override;

    // Next record of the list holding the image; null while in no list.
    OruImageInternal* next = nullptr;
};

static_assert(sizeof(OruImageInternal) == 200);

// Makes each of the three colour planes hold sample_count page-aligned 16-bit
// samples; nothing when they already do; 0 releases them. False when memory
// is refused: the planes are then released and hold 0 samples.
bool AllocatePlanes(OruColorImage::Planes& planes, std::uint64_t sample_count);

}  // namespace oru
