/*
 * Plans and performs a software region of interest. Each plan function turns a camera's window
 * parameters into a refusal, a keep-everything answer or a Region, and cut_region moves that
 * region's rows to the start of the buffer. The readout form takes corners and accepts oversized
 * sides; the Ethernet form takes an origin and a size and must fit inside the image.
 */
#include "legacy_sdk/post_processing/sub_image.h"

#include <cstring>

namespace post_processing {

namespace {

struct Side {
    std::uint32_t from = 0;
    std::uint32_t length = 0;
};

// One side of a readout window: the whole side when the window is at least as
// long, else the window's part, which must lie inside [0, size).
std::optional<Side> window_side(std::uint32_t size, std::int32_t from, std::int32_t to)
{
    // Unsigned arithmetic: a to below from wraps to a large length and so keeps the whole side;
    // from 10 to 5 gives 4294967291.
    const std::uint32_t length = static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from);
    if (length >= size)
        return Side{0, size};
    // A shorter side must start at 0 or later and end by size; the 64-bit sum cannot overflow.
    // With size 100, from 90 and length 20, it is refused.
    if (from < 0 || std::int64_t{from} + length > size)
        return std::nullopt;
    return Side{static_cast<std::uint32_t>(from), length};
}

bool inside(std::int64_t from, std::int64_t length, std::uint32_t size)
{
    // A negative origin or a zero or negative length fails too.
    return from >= 0 && length > 0 && from + length <= size;
}

}  // namespace

Sub_image_plan readout_window_plan(Geometry image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                   std::int32_t y1)
{
    const std::optional<Side> columns = window_side(image.width, x0, x1);
    const std::optional<Side> rows = window_side(image.height, y0, y1);
    if (!columns || !rows)
        return {false, std::nullopt};
    // Both sides whole: accepted, nothing to cut.
    if (columns->length == image.width && rows->length == image.height)
        return {true, std::nullopt};
    return {true, Region{columns->from, rows->from, columns->length, rows->length}};
}

Sub_image_plan ethernet_window_plan(Geometry image, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height)
{
    // Checked before the window itself, so an image of that width answers false even for a valid
    // window.
    if (image.width == static_cast<std::uint32_t>(width))
        return {false, std::nullopt};
    if (!inside(x, width, image.width) || !inside(y, height, image.height))
        return {false, std::nullopt};
    return {true, Region{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                         static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}};
}

void cut_region(std::uint16_t* pixels, std::uint32_t width, Region region)
{
    const std::uint16_t* from = pixels + std::size_t{region.y} * width + region.x;
    // Full-width rows are contiguous, so one memmove moves the whole block.
    if (region.width == width) {
        std::memmove(pixels, from, std::size_t{width} * region.height * sizeof *pixels);
        return;
    }
    // Row r moves from (y + r) x width + x to r x region.width. A destination row never lies past
    // its source row, so copying in this order reads each source row before it is overwritten;
    // memmove allows the overlap.
    for (std::uint32_t r = 0; r < region.height; ++r)
        std::memmove(pixels + std::size_t{r} * region.width, from + std::size_t{r} * width,
                     std::size_t{region.width} * sizeof *pixels);
}

}  // namespace post_processing
