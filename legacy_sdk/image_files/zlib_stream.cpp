#include "image_files/zlib_stream.h"

#include <cstdlib>

// The compressor only: static, so it never clashes with a copy the
// application links, and without the file functions.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace oru {

void Malloc_deleter::operator()(std::uint8_t* data) const { std::free(data); }

Zlib_stream zlib_compress(const std::uint8_t* data, int size, int* compressed_size)
{
    *compressed_size = 0;
    // The compressor reads only; its parameter is not const.
    return Zlib_stream(stbi_zlib_compress(const_cast<std::uint8_t*>(data), size, compressed_size, 8));
}

std::uint32_t crc32(const std::uint8_t* data, int size)
{
    return stbiw__crc32(const_cast<std::uint8_t*>(data), size);
}

}  // namespace oru
