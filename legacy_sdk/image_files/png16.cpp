/*
 * Writes a 16-bit greyscale PNG. The little-endian samples become big-endian rows, each led by
 * filter byte 0, and are compressed into one zlib stream. The stream is then wrapped with the
 * signature and the IHDR, IDAT and IEND chunks in one memory buffer. The file is created only
 * after that, so a size, compression or memory failure leaves no file behind. A failed allocation
 * in any vector is reported as out_of_memory.
 */
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "image_files/image_writers.h"
#include "image_files/output_file.h"
#include "image_files/zlib_stream.h"

namespace oru {
namespace {

constexpr std::uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// The signature takes 8 bytes, IHDR 25 (12 plus 13 of data), IDAT's own framing 12 and IEND 12: 8
// + 25 + 12 + 12 = 57.
constexpr std::size_t file_overhead = 57;
// zlib_compress takes and returns int sizes, so the filtered rows must fit in an int.
constexpr std::uint64_t compressor_limit = std::numeric_limits<int>::max();

void put32_big_endian(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// Each row: filter byte 0, then the samples high byte first.
std::vector<std::uint8_t> filtered_rows(const Grey16_image& image)
{
    const std::size_t row_bytes = 1 + std::size_t{2} * image.width;
    std::vector<std::uint8_t> rows(row_bytes * image.height);
    const std::uint8_t* in = image.pixels;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint8_t* out = rows.data() + y * row_bytes;
        *out++ = 0;
        for (std::uint32_t x = 0; x < image.width; ++x, in += 2, out += 2) {
            // Swaps the two bytes of each sample, from little-endian in to PNG's big-endian out.
            out[0] = in[1];
            out[1] = in[0];
        }
    }
    return rows;
}

// A chunk at `at`: length, type, data (already in place), CRC of type and data.
void close_chunk(std::uint8_t* at, const char* type, std::uint32_t data_size)
{
    put32_big_endian(at, data_size);
    std::memcpy(at + 4, type, 4);
    // The CRC covers the 4 type bytes and the data, but not the length.
    put32_big_endian(at + 8 + data_size, crc32(at + 4, static_cast<int>(data_size + 4)));
}

std::vector<std::uint8_t> png_file_image(const Grey16_image& image, const std::uint8_t* stream, int stream_size)
{
    const auto length = static_cast<std::uint32_t>(stream_size);
    std::vector<std::uint8_t> file(length + file_overhead, 0);
    std::memcpy(file.data(), signature, sizeof signature);
    std::uint8_t* ihdr = file.data() + 8;
    put32_big_endian(ihdr + 8, image.width);
    put32_big_endian(ihdr + 12, image.height);
    ihdr[16] = 16;  // bit depth; colour type, compression, filter and interlace stay 0
    close_chunk(ihdr, "IHDR", 13);
    // IHDR takes 8 + 13 + 4 = 25 bytes after the 8-byte signature, so IDAT begins at 33.
    std::uint8_t* idat = file.data() + 33;
    std::memcpy(idat + 8, stream, length);
    close_chunk(idat, "IDAT", length);
    // IEND follows IDAT's 8 header bytes, its length data bytes and its 4 CRC bytes.
    close_chunk(idat + 12 + length, "IEND", 0);
    return file;
}

Write_error write_png16_checked(const char* path, const Grey16_image& image)
{
    const std::uint64_t filtered_size = (1 + std::uint64_t{2} * image.width) * image.height;
    // The width and height limits keep both values within PNG's 31-bit range. For example, 1000 x
    // 1000 filters to 2001 x 1000 = 2,001,000 bytes, well within the limit.
    if (filtered_size > compressor_limit || image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu)
        return Write_error::too_large;
    int stream_size = 0;
    Zlib_stream stream;
    {
        const std::vector<std::uint8_t> rows = filtered_rows(image);
        stream = zlib_compress(rows.data(), static_cast<int>(rows.size()), &stream_size);
    }
    if (stream == nullptr || stream_size <= 0) return Write_error::compress_failed;
    const std::vector<std::uint8_t> file_image = png_file_image(image, stream.get(), stream_size);
    // The compressed stream is released before the file is opened, because the file image already
    // holds its copy.
    stream.reset();
    // The file is created only once its whole image is built.
    Output_file file(path);
    if (!file.is_open()) return Write_error::create_failed;
    file.write(file_image.data(), file_image.size());
    return file.commit() ? Write_error::none : Write_error::write_failed;
}

}  // namespace

Write_error write_png16(const char* path, const Grey16_image& image)
{
    if (path == nullptr || grey16_pixel_bytes(image) == 0) return Write_error::bad_image;
    try {
        return write_png16_checked(path, image);
    } catch (const std::bad_alloc&) {
        return Write_error::out_of_memory;
    }
}

}  // namespace oru
