// Where the region of interest lies in the image a camera sends, in image lines.
#pragma once

#include <cstdint>

namespace oru {

struct Line_window {
    std::uint32_t y0 = 0;
    std::uint32_t y1 = 0;  // one past the last line
    friend bool operator==(const Line_window&, const Line_window&) = default;
};

// A 4-tap sensor is read from its top and bottom edges towards its middle:
// the image is the band of image_lines lines (bin sensor lines each)
// symmetric about the middle that holds the region [region_y0, region_y1) of
// sensor lines. The region's lines within that image; bin is at least 1.
Line_window quad_tap_lines(std::uint32_t sensor_height, std::uint32_t region_y0, std::uint32_t region_y1,
                           std::uint32_t bin, std::uint32_t image_lines);

}  // namespace oru
