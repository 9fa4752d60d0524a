// A 16-bit greyscale image as the file writers see it.
#pragma once

#include <cstdint>

namespace oru {

struct Grey16_image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytes_per_pixel = 0;
    const std::uint8_t* pixels = nullptr;  // little-endian samples, rows top to bottom
    std::uint64_t buffer_size = 0;         // bytes the pixel buffer holds
};

enum class Write_error { none, bad_image, too_large, out_of_memory, compress_failed, create_failed, write_failed };

// The text logged when a write fails.
const char* write_error_text(Write_error error);

// Pixel bytes of an image the writers accept: 16-bit, not empty, inside its
// buffer; 0 when the image is refused.
std::uint64_t grey16_pixel_bytes(const Grey16_image& image);

}  // namespace oru
