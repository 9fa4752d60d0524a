/*
 * Precomputes the test pattern as little-endian byte tables for one frame shape, then serves any
 * run of a frame's pixel words with a single memcpy. The constructor builds one table for unpacked
 * shapes or four for packed ones. write picks the table from the frame count and turns the rest of
 * the count into a starting offset within the pattern's period.
 */
#include "sim/camera/pixel_words.h"

#include <cstring>

#include "sim/camera/test_pattern.h"

namespace sim {
namespace {

constexpr std::size_t unit_words16 = unit_data_bytes / 2;
// 4096 twelve-bit pixels pack into 3072 words, after which the packed pattern repeats.
constexpr std::uint64_t packed_period = 3 * 4096 / 4;

void put_u16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> unpacked_table(std::uint64_t period, int bit_depth) {
    std::vector<std::uint8_t> table(2 * (period + unit_words16));
    // Each table is a period plus one unit's words long, so a copy of up to a unit that starts
    // anywhere in the first period stays inside it. Entry n is frame 0's word n.
    for (std::uint64_t n = 0; n < period + unit_words16; ++n) put_u16(&table[2 * n], test_pixel(n, 0, bit_depth));
    return table;
}

std::vector<std::uint8_t> packed_table(std::uint32_t frame_count) {
    std::vector<std::uint8_t> table(2 * (packed_period + unit_words16));
    for (std::uint64_t n = 0; n < packed_period + unit_words16; ++n) {
        // Word n lies in group n / 3, whose first pixel is 4 * (n / 3), and it is that group's (n
        // % 3)-th packed word; for example n = 5 is words[2] of pixels 4 to 7.
        const std::uint64_t pixel = n / 3 * 4;
        const auto words = pack_12bit(test_pixel(pixel, frame_count, 12), test_pixel(pixel + 1, frame_count, 12),
                                      test_pixel(pixel + 2, frame_count, 12), test_pixel(pixel + 3, frame_count, 12));
        put_u16(&table[2 * n], words[n % 3]);
    }
    return table;
}

}  // namespace

Pixel_words::Pixel_words(const Frame_shape& shape)
    : shape_(shape), period_(shape.packed ? packed_period : std::uint64_t{1} << shape.bit_depth) {
    if (shape.packed) {
        for (std::uint32_t r = 0; r < 4; ++r) tables_.push_back(packed_table(r));
    } else {
        tables_.push_back(unpacked_table(period_, shape.bit_depth));
    }
}

void Pixel_words::write(std::uint32_t frame_count, std::uint64_t first, std::size_t count, std::uint8_t* out) const {
    const std::vector<std::uint8_t>& table = tables_[shape_.packed ? frame_count % 4 : 0];
    // Unpacked, frame f starts f words on. Packed, frame 4q + r reads table r from 3q words on;
    // for example frame 9 reads table 1 with a shift of 6.
    const std::uint64_t shift = shape_.packed ? 3 * std::uint64_t{frame_count / 4} : frame_count;
    // The modulo keeps the start inside the first period, which with count at most a unit's words
    // keeps the copy inside the table.
    std::memcpy(out, &table[2 * ((first + shift) % period_)], 2 * count);
}

}  // namespace sim
