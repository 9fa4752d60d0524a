/*
 * Builds one frame's metadata block up front and then writes any unit of the frame on request,
 * taking pixel words from a shared Pixel_words. fill maps unit k to a range of the frame's 16-bit
 * word indices. Words below the block's length come from block_, the rest come from Pixel_words,
 * and the unit's tail is zero-filled. Damage settings change only the first prefix or a tag of the
 * block.
 */
#include "sim/camera/frame_stream.h"

#include <algorithm>
#include <utility>

#include "kx_camera_sdk.h"
#include "sim/camera/pixel_words.h"

namespace sim {
namespace {

// Lengths in 16-bit words: the 40-byte block is 20 words.
constexpr std::size_t block_words16 = metadata_block_bytes / 2;
constexpr std::size_t unit_words16 = unit_data_bytes / 2;

void put_u16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// block_ holds ten tag and value words, so IOFF is 40 / 8 = 5. Damaged frames carry tag("ORV\0")
// or tag("ENDX") in place of the magic or ENDT. data_words_ counts the block and pixels in 16-bit
// words. unit_count_ rounds the byte total up; for example a 4x2 unpacked frame is 40 + 16 = 56
// bytes, one unit whenever unit_data_bytes is at least 56.
Frame_units::Frame_units(std::shared_ptr<const Pixel_words> pixels, std::uint32_t frame_count, Frame_damage damage)
    : pixels_(std::move(pixels)),
      frame_count_(frame_count),
      damage_(damage),
      block_{damage == Frame_damage::magic ? tag("ORV\0") : std::uint32_t{KX_CAMERA_METADATA_MAGIC},
             static_cast<std::uint32_t>(metadata_block_bytes),
             KX_CAMERA_METADATA_FCNT,
             frame_count,
             KX_CAMERA_METADATA_IFMT,
             pixels_->shape().packed ? 1u : 0u,
             KX_CAMERA_METADATA_IOFF,
             static_cast<std::uint32_t>(metadata_block_bytes / 8),
             damage == Frame_damage::end_tag ? tag("ENDX") : std::uint32_t{KX_CAMERA_METADATA_ENDT},
             0},
      data_words_((metadata_block_bytes + pixels_->shape().image_bytes()) / 2),
      unit_count_((metadata_block_bytes + pixels_->shape().image_bytes() + unit_data_bytes - 1) / unit_data_bytes) {}

void Frame_units::fill(std::size_t k, std::span<std::uint8_t> unit) const {
    // Only unit 0 carries frame_prefix, and the prefix fault zeroes that one too.
    const std::uint32_t prefix = k == 0 && damage_ != Frame_damage::prefix ? frame_prefix : 0;
    put_u16(unit.data(), static_cast<std::uint16_t>(prefix));
    put_u16(unit.data() + 2, static_cast<std::uint16_t>(prefix >> 16));
    std::uint8_t* out = unit.data() + 4;
    // The frame word index where unit k's data starts.
    std::uint64_t index = static_cast<std::uint64_t>(k) * unit_words16;
    const std::uint64_t end = index + unit_words16;
    // Even indices take a block word's low half, so each 32-bit block word goes out little-endian.
    for (; index < end && index < block_words16; ++index, out += 2) {
        const std::uint32_t value = block_[index / 2];
        put_u16(out, static_cast<std::uint16_t>(index % 2 == 0 ? value : value >> 16));
    }
    // The pixel run ends at the unit's end or the frame's end, whichever comes first, and never
    // before index, so a unit that lies wholly in the block copies no pixels.
    const std::uint64_t pixels_end = std::max(index, std::min(end, data_words_));
    pixels_->write(frame_count_, index - block_words16, pixels_end - index, out);
    // Everything after the copied words, up to data_unit_size, is zeroed; this pads the frame's
    // last unit.
    out = unit.data() + 4 + 2 * (pixels_end - k * unit_words16);
    std::fill(out, unit.data() + data_unit_size, std::uint8_t{0});
}

}  // namespace sim
