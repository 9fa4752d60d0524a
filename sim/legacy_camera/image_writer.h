// An image as the camera sends it. Lines are whole sensor lines, binned
// vertically as the readout says. The readout layout follows the taps:
// - 1 tap: pixels in reading order;
// - 2 taps: each line as pairs, the left tap from the left edge rightwards and
//   the right tap from the right edge leftwards: (x0, xW-1), (x1, xW-2), ...;
// - 4 taps: line pairs r and H-1-r as groups of four from the four corners
//   towards the middle: (r, i), (r, W-1-i), (H-1-r, i), (H-1-r, W-1-i); an
//   odd H (Ethernet only) ends with its middle line in reading order.
// Pixels are 16-bit little-endian, or packed two in three bytes (b0 = p0 >> 4,
// b1 = (p0 & 15) | (p1 & 15) << 4, b2 = p1 >> 4) in that same order.
#pragma once

#include <cstdint>
#include <span>

#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "sim/legacy_camera/readout.h"

namespace sim::legacy {

struct Image_format {
    std::uint32_t width = 0;  // sensor width
    Readout readout;
    std::uint32_t taps = 1;
    bool packed = false;

    std::uint64_t pixels() const { return std::uint64_t{width} * readout.lines; }
    std::uint64_t bytes() const { return packed ? pixels() / 2 * 3 : pixels() * 2; }
};

// Writes frame frame of a camera of this configuration into out (format.bytes() long).
void write_image(const kx_sim_legacy_camera_config& config, const Image_format& format, std::uint32_t frame,
                 std::span<std::uint8_t> out);

}  // namespace sim::legacy
