#include "sim/camera/frame_stream.h"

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
    const std::uint64_t first = static_cast<std::uint64_t>(k) * unit_words16;
    for (std::size_t i = 0; i < unit_words16; ++i) put_u16(unit.data() + 4 + 2 * i, word(first + i));
}

std::uint16_t Frame_units::word(std::uint64_t index) const {
    if (index < block_words16) {
        const std::uint32_t value = block_[index / 2];
        return static_cast<std::uint16_t>(index % 2 == 0 ? value : value >> 16);
    }
    if (index < data_words_) return pixel_word(index - block_words16);
    return 0;
}

std::uint16_t Frame_units::pixel_word(std::uint64_t index) const {
    if (!shape_.packed) return test_pixel(index, frame_count_, shape_.bit_depth);
    const std::uint64_t first_pixel = index / 3 * 4;
    const auto pixel = [&](int i) { return test_pixel(first_pixel + i, frame_count_, shape_.bit_depth); };
    return pack_12bit(pixel(0), pixel(1), pixel(2), pixel(3))[index % 3];
}

}  // namespace sim
