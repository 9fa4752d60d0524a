#include "sim/camera/frame_stream.h"

#include <algorithm>

#include "sim/camera/test_pattern.h"

namespace sim {
namespace {

constexpr std::size_t block_words16 = metadata_block_bytes / 2;
constexpr std::size_t unit_words16 = unit_data_bytes / 2;

void put_u16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

Frame_units::Frame_units(const Frame_shape& shape, std::uint32_t frame_count, Frame_damage damage)
    : shape_(shape),
      frame_count_(frame_count),
      damage_(damage),
      block_{damage == Frame_damage::magic ? tag("ORV\0") : tag("ORU\0"),
             static_cast<std::uint32_t>(metadata_block_bytes),
             tag("FCNT"),
             frame_count,
             tag("IFMT"),
             shape.packed ? 1u : 0u,
             tag("IOFF"),
             static_cast<std::uint32_t>(metadata_block_bytes / 8),
             damage == Frame_damage::end_tag ? tag("ENDX") : tag("ENDT"),
             0},
      data_words_((metadata_block_bytes + shape.image_bytes()) / 2),
      unit_count_((metadata_block_bytes + shape.image_bytes() + unit_data_bytes - 1) / unit_data_bytes) {}

void Frame_units::fill(std::size_t k, std::span<std::uint8_t> unit) const {
    const std::uint32_t prefix = k == 0 && damage_ != Frame_damage::prefix ? frame_prefix : 0;
    put_u16(unit.data(), static_cast<std::uint16_t>(prefix));
    put_u16(unit.data() + 2, static_cast<std::uint16_t>(prefix >> 16));
    std::uint8_t* out = unit.data() + 4;
    std::uint64_t index = static_cast<std::uint64_t>(k) * unit_words16;
    const std::uint64_t end = index + unit_words16;
    for (; index < end && index < block_words16; ++index, out += 2) {
        const std::uint32_t value = block_[index / 2];
        put_u16(out, static_cast<std::uint16_t>(index % 2 == 0 ? value : value >> 16));
    }
    const std::uint64_t pixels_end = std::max(index, std::min(end, data_words_));
    if (shape_.packed) {
        fill_packed(index - block_words16, pixels_end - block_words16, out);
    } else {
        // Locals, not members: stores through a byte pointer would reload members every pixel.
        const std::uint64_t first = index - block_words16, count = pixels_end - index;
        const std::uint32_t frame_count = frame_count_;
        const int bit_depth = shape_.bit_depth;
        for (std::uint64_t n = 0; n < count; ++n) put_u16(out + 2 * n, test_pixel(first + n, frame_count, bit_depth));
    }
    out = unit.data() + 4 + 2 * (pixels_end - k * unit_words16);
    std::fill(out, unit.data() + data_unit_size, std::uint8_t{0});
}

// Packed words first to last (exclusive) of the pixel data: whole groups in one
// go, a group cut by the unit's edges word by word.
void Frame_units::fill_packed(std::uint64_t first, std::uint64_t last, std::uint8_t* out) const {
    const std::uint32_t frame_count = frame_count_;
    const auto group_words = [frame_count](std::uint64_t group) {
        const std::uint64_t pixel = group * 4;
        return pack_12bit(test_pixel(pixel, frame_count, 12), test_pixel(pixel + 1, frame_count, 12),
                          test_pixel(pixel + 2, frame_count, 12), test_pixel(pixel + 3, frame_count, 12));
    };
    std::uint64_t word = first;
    for (; word < last && word % 3 != 0; ++word, out += 2) put_u16(out, group_words(word / 3)[word % 3]);
    for (; word + 3 <= last; word += 3, out += 6) {
        const auto words = group_words(word / 3);
        put_u16(out, words[0]);
        put_u16(out + 2, words[1]);
        put_u16(out + 4, words[2]);
    }
    for (; word < last; ++word, out += 2) put_u16(out, group_words(word / 3)[word % 3]);
}

}  // namespace sim
