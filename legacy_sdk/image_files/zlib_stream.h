// The zlib compressor and CRC-32 of stb_image_write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace oru {

struct Malloc_deleter {
    void operator()(std::uint8_t* data) const;
};
using Zlib_stream = std::unique_ptr<std::uint8_t, Malloc_deleter>;

// One zlib stream of the bytes, or null when the compressor fails.
Zlib_stream zlib_compress(const std::uint8_t* data, int size, int* compressed_size);

// The CRC-32 of PNG chunks.
std::uint32_t crc32(const std::uint8_t* data, int size);

}  // namespace oru
