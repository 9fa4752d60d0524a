// An independent PNG decoder for the tests: stb_image.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "tests/legacy_sdk/image_files/png_reader.h"

#include <cstdlib>

// The final argument asks stb_image for one channel, so a colour file is converted to grey, and
// 8-bit files come back widened to 16-bit samples.
std::vector<std::uint16_t> decode_png16(const std::vector<std::uint8_t>& file, int* width, int* height)
{
    int channels = 0;
    stbi_us* pixels =
        stbi_load_16_from_memory(file.data(), static_cast<int>(file.size()), width, height, &channels, 1);
    if (pixels == nullptr) return {};
    // With one channel the sample count is width times height; for example, 64 by 48 gives 3072.
    // The product is formed in size_t so large images do not overflow int.
    std::vector<std::uint16_t> samples(pixels, pixels + static_cast<std::size_t>(*width) * *height);
    // The copy is taken first because stb_image owns the decoded buffer and must free it itself.
    stbi_image_free(pixels);
    return samples;
}

std::vector<std::uint8_t> inflate_zlib(const std::uint8_t* stream, int size)
{
    int length = 0;
    // The stream must carry a zlib header. The inflated size is written to length, and the buffer
    // is allocated by stb_image.
    char* bytes = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(stream), size, &length);
    if (bytes == nullptr) return {};
    std::vector<std::uint8_t> out(bytes, bytes + length);
    // stb_image allocates with malloc by default, so the buffer is released with std::free after
    // the copy.
    std::free(bytes);
    return out;
}
