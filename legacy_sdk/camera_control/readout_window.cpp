#include "camera_control/readout_window.h"

#include <algorithm>

namespace oru {

Line_window quad_tap_lines(std::uint32_t sensor_height, std::uint32_t region_y0, std::uint32_t region_y1,
                           std::uint32_t bin, std::uint32_t image_lines)
{
    const std::int64_t middle = sensor_height / 2;
    const std::int64_t half = std::max(middle - std::int64_t{region_y0}, std::int64_t{region_y1} - middle);
    const std::int64_t top = middle - half;
    // Line i of the band is sensor line top + i x bin, in both halves.
    const auto line_of = [&](std::int64_t sensor_line) {
        return std::clamp<std::int64_t>((sensor_line - top) / bin, 0, image_lines);
    };
    return {static_cast<std::uint32_t>(line_of(region_y0)), static_cast<std::uint32_t>(line_of(region_y1))};
}

}  // namespace oru
