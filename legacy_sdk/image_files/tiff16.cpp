/*
 * Writes a 16-bit greyscale image as an uncompressed little-endian TIFF: a fixed 198-byte header
 * built in memory, then the pixels as a single strip. Tiff_header lays out the 8-byte file header,
 * one directory of 14 entries and the two resolution rationals. write_tiff16 checks sizes, writes
 * header and pixels through Output_file, and reports the result of its commit.
 */
#include <cstdint>
#include <limits>

#include "image_files/image_writers.h"
#include "image_files/output_file.h"

namespace oru {
namespace {

// 8 header bytes + 2 for the entry count + 14 entries of 12 bytes + 4 for the next-directory link
// = 182, where the X rational starts; its 8 bytes end at 190, where Y starts, and Y ends at 198.
constexpr std::uint32_t header_size = 198;
constexpr std::uint32_t x_resolution_offset = 182;
constexpr std::uint32_t y_resolution_offset = 190;
constexpr std::uint16_t type_short = 3, type_long = 4, type_rational = 5;

class Tiff_header {
public:
    explicit Tiff_header(const Grey16_image& image, std::uint32_t pixel_bytes)
    {
        put16(0x4949);  // "II"
        put16(42);
        put32(8);
        put16(14);
        entry(254, type_long, 0);          // NewSubfileType
        entry(284, type_short, 1);         // PlanarConfiguration: contiguous
        entry(256, type_long, image.width);
        entry(257, type_long, image.height);
        entry(258, type_short, 16);        // BitsPerSample
        entry(259, type_short, 1);         // Compression: none
        entry(262, type_short, 1);         // PhotometricInterpretation: black is zero
        entry(273, type_long, header_size);  // StripOffsets
        entry(277, type_short, 1);         // SamplesPerPixel
        // SHORT as readers expect; LONG only for heights a SHORT cannot hold.
        entry(278, image.height <= 0xFFFF ? type_short : type_long, image.height);  // RowsPerStrip
        entry(279, type_long, pixel_bytes);   // StripByteCounts
        entry(282, type_rational, x_resolution_offset);
        entry(283, type_rational, y_resolution_offset);
        entry(296, type_short, 2);  // ResolutionUnit: inch
        put32(0);                   // no further directory
        // Each rational is 1200000/1000, that is 1200 pixels per inch, written first at 182 and
        // then at 190.
        for (int axis = 0; axis < 2; ++axis) {
            put32(1200000);
            put32(1000);
        }
    }

    const std::uint8_t* data() const { return bytes_; }

private:
    // Each entry has a count of 1, so its value fits in the 4-byte value field; for the RATIONAL
    // tags that field holds the offset of the rational instead.
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t value)
    {
        put16(tag);
        put16(type);
        put32(1);
        put32(value);
    }
    // Least significant byte first, as the "II" byte order requires: 0x0102 is written as 02 01.
    void put16(std::uint16_t value)
    {
        bytes_[size_++] = static_cast<std::uint8_t>(value);
        bytes_[size_++] = static_cast<std::uint8_t>(value >> 8);
    }
    void put32(std::uint32_t value)
    {
        put16(static_cast<std::uint16_t>(value));
        put16(static_cast<std::uint16_t>(value >> 16));
    }

    std::uint8_t bytes_[header_size] = {};
    std::uint32_t size_ = 0;
};

}  // namespace

Write_error write_tiff16(const char* path, const Grey16_image& image)
{
    const std::uint64_t pixel_bytes = grey16_pixel_bytes(image);
    if (path == nullptr || pixel_bytes == 0) return Write_error::bad_image;
    // The strip's size and every offset are 32-bit fields.
    if (pixel_bytes > std::numeric_limits<std::uint32_t>::max() - header_size) return Write_error::too_large;
    const Tiff_header header(image, static_cast<std::uint32_t>(pixel_bytes));
    Output_file file(path);
    if (!file.is_open()) return Write_error::create_failed;
    file.write(header.data(), header_size);
    file.write(image.pixels, static_cast<std::size_t>(pixel_bytes));
    return file.commit() ? Write_error::none : Write_error::write_failed;
}

}  // namespace oru
