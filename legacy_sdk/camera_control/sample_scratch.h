// A page-aligned sample buffer that a step writes an image into and then
// trades for the image's own buffer, so the image needs no copy back and
// neither buffer is allocated again for the next image of the same size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "image_pool/page_buffer.h"
#include "oru_sdk.h"

namespace oru {

// Thread contract: one thread at a time (the one taking an image).
class Sample_scratch {
public:
    Sample_scratch() = default;
    ~Sample_scratch() { release_page_buffer(m_Buffer); }
    Sample_scratch(const Sample_scratch&) = delete;
    Sample_scratch& operator=(const Sample_scratch&) = delete;

    // Holds at least bytes bytes, and never less than the image's own buffer,
    // so a trade leaves every pool image as large as its siblings. False when
    // memory is refused.
    bool reserve(std::uint32_t bytes, const OruImage& image)
    {
        const std::uint32_t wanted = std::max(bytes, image.buffer_size);
        if (m_Buffer && m_Size >= wanted) return true;
        release_page_buffer(m_Buffer);
        m_Buffer = static_cast<std::uint16_t*>(allocate_page_buffer(wanted));
        m_Size = m_Buffer ? wanted : 0;
        return m_Buffer != nullptr;
    }

    std::uint16_t* samples() const { return m_Buffer; }

    // The image takes this buffer; this one takes the image's.
    void trade_with(OruImage& image)
    {
        std::swap(m_Buffer, image.pixel_buffer);
        std::swap(m_Size, image.buffer_size);
    }

private:
    std::uint16_t* m_Buffer = nullptr;
    std::uint32_t m_Size = 0;
};

}  // namespace oru
