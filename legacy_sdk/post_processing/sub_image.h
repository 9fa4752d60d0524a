// The software region of interest: the part of an image that is kept, moved to
// the start of its buffer and packed at its own width.
#pragma once

#include "legacy_sdk/post_processing/geometry.h"

#include <cstdint>
#include <optional>

namespace post_processing {

struct Region {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Region&, const Region&) = default;
};

// What the step does: its answer and, when the image is cut, the part kept.
struct Sub_image_plan {
    bool result = true;
    std::optional<Region> region;
};

// Camera Link and USB: the window [x0, x1) x [y0, y1) of the readout. Its width
// x1 - x0 and height y1 - y0 are taken as unsigned; a side at least as long as the
// image's keeps the whole side, a shorter one must lie inside the image, else
// the plan is refused (false). A window covering the image leaves it as it is.
Sub_image_plan readout_window_plan(Geometry image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                   std::int32_t y1);

// Ethernet: width x height samples from (x, y). An image already that wide is
// left as it is and answers false; a window not inside the image is refused.
Sub_image_plan ethernet_window_plan(Geometry image, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height);

// Moves region (inside an image of the given width) to the start of the buffer,
// rows packed at the region's width.
void cut_region(std::uint16_t* pixels, std::uint32_t width, Region region);

}  // namespace post_processing
