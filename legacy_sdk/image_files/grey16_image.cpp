/*
 * Supplies the texts for write errors and the check that a 16-bit greyscale image lies inside its
 * buffer before any writer uses it.
 */
#include "image_files/grey16_image.h"

namespace oru {

const char* write_error_text(Write_error error)
{
    switch (error) {
    case Write_error::none: return "no error";
    case Write_error::bad_image: return "the image is not a 16-bit image inside its buffer";
    case Write_error::too_large: return "the image is too large for the file format";
    case Write_error::out_of_memory: return "out of memory";
    case Write_error::compress_failed: return "compression failed";
    case Write_error::create_failed: return "the file could not be created";
    case Write_error::write_failed: return "the file could not be written";
    }
    // This is reached only for a value outside the enumerators, such as one cast from an integer.
    return "unknown error";
}

std::uint64_t grey16_pixel_bytes(const Grey16_image& image)
{
    if (image.bytes_per_pixel != 2 || image.width == 0 || image.height == 0 || image.pixels == nullptr) return 0;
    // A 4 x 3 image needs 24 bytes and is refused when buffer_size is smaller.
    const std::uint64_t bytes = std::uint64_t{2} * image.width * image.height;
    return bytes <= image.buffer_size ? bytes : 0;
}

}  // namespace oru
