// Where the region of interest lies in the image a camera sends, in image lines.
#pragma once

#include <cstdint>

namespace oru {

struct Line_window {
    std::uint32_t y0 = 0;
    std::uint32_t y1 = 0;  // one past the last line
    friend bool operator==(const Line_window&, const Line_window&) = default;
};

// A 4-tap sensor is read from its top and bottom edges towards its middle,
// both halves in step: the image of image_lines lines (bin sensor lines each)
// holds the region [region_y0, region_y1) of sensor lines and its mirror about
// the middle, joined into one band about the middle when they meet. The
// region's lines within that image, never outside it; a region the height of
// the sensor is the whole image. bin is at least 1; region_y1 - region_y0 is
// the region's height even when region_y1 wrapped past 32 bits.
Line_window quad_tap_lines(std::uint32_t sensor_height, std::uint32_t region_y0, std::uint32_t region_y1,
                           std::uint32_t bin, std::uint32_t image_lines);

}  // namespace oru
