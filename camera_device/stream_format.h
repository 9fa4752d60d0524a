// The camera's data stream: fixed-size units whose first four bytes are a
// prefix (frame_start_prefix on a frame's first unit), then frame data. A frame
// is the Image_metadata_block followed by its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace camera_device {

constexpr std::size_t unit_bytes = 16384;
constexpr std::size_t unit_words = unit_bytes / 2;
constexpr std::size_t unit_data_bytes = unit_bytes - 4;
constexpr std::size_t unit_data_words = unit_data_bytes / 2;
constexpr std::uint32_t frame_start_prefix = 0x00009090;

// A unit as read from the DATA channel, in 16-bit words.
using Unit = std::span<const std::uint16_t, unit_words>;

// The 32-bit little-endian word k of a unit (k < unit_bytes / 4).
inline std::uint32_t unit_word32(Unit unit, std::size_t k)
{
    return static_cast<std::uint32_t>(unit[2 * k]) | static_cast<std::uint32_t>(unit[2 * k + 1]) << 16;
}

struct Metadata_block {
    std::size_t bytes = 0;  // H: from the magic through the ENDT pair
    bool packed = false;    // IFMT bit 0
    std::optional<std::uint32_t> frame_count;  // FCNT: the camera counts each run from 1
};

// The block at the head of a frame's first unit; none when the unit lacks the
// magic at its start, an ENDT pair within the unit, or has an IOFF that does
// not point just behind the block.
std::optional<Metadata_block> read_metadata_block(Unit unit);

}  // namespace camera_device
