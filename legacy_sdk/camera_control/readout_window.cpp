#include "camera_control/readout_window.h"

#include <algorithm>

namespace oru {

Line_window quad_tap_lines(std::uint32_t sensor_height, std::uint32_t region_y0, std::uint32_t region_y1,
                           std::uint32_t bin, std::uint32_t image_lines)
{
    const std::uint32_t lines = image_lines;
    const std::uint32_t height = region_y1 - region_y0;
    if (height == sensor_height)
        return {0, lines};
    const std::int64_t middle = sensor_height / 2;
    const std::int64_t y0 = region_y0;
    const std::int64_t y1 = y0 + height;
    // A camera whose line count disagrees with the region must not move the
    // window out of its image.
    const auto in_image = [lines](std::int64_t line) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(line, 0, lines));
    };
    if (y0 >= middle)  // below the middle: the mirror fills the top half
        return {lines / 2, lines};
    if (y1 <= middle)  // above the middle: the mirror fills the bottom half
        return {0, lines / 2};
    // Across the middle: the image is the band about the middle that reaches
    // the region's edge farther from it.
    const std::int64_t above = middle - y0;
    const std::int64_t below = y1 - middle;
    if (above > below)
        return {0, in_image((above + below) / bin)};
    if (above == below)
        return {0, lines};
    return {in_image((below - above) / bin), lines};
}

}  // namespace oru
