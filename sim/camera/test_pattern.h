// The pixels a simulated camera sends, so that tests can check every pixel.
//
// Pixel x, y of the frame whose FCNT is f, in an image w pixels wide at bit
// depth b, has the value (y * w + x + f) mod 2^b. Neighbouring pixels differ by
// one (modulo 2^b), so no two neighbouring 16-bit words, packed or not, ever
// read as the tag ENDT: a frame's metadata scan cannot end inside its pixels.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

// index = y * w + x.
constexpr std::uint16_t test_pixel(std::uint64_t index, std::uint32_t frame_count, int bit_depth) {
    return static_cast<std::uint16_t>((index + frame_count) & ((1u << bit_depth) - 1));
}

// Four 12-bit pixels as the camera packs them into three 16-bit words.
constexpr std::array<std::uint16_t, 3> pack_12bit(std::uint16_t p0, std::uint16_t p1, std::uint16_t p2,
                                                  std::uint16_t p3) {
    return {static_cast<std::uint16_t>((p0 & 0xFFF) | (p1 & 0xF) << 12),
            static_cast<std::uint16_t>((p1 & 0xFFF) >> 4 | (p2 & 0xFF) << 8),
            static_cast<std::uint16_t>((p2 & 0xFFF) >> 8 | (p3 & 0xFFF) << 4)};
}

}  // namespace sim
