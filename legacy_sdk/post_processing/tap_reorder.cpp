#include "legacy_sdk/post_processing/tap_reorder.h"

#include <algorithm>

namespace post_processing {

bool reorder_two_taps(std::uint16_t* pixels, Geometry image, std::span<std::uint16_t> row_scratch)
{
    const std::uint32_t width = image.width;
    if (row_scratch.size() < width)
        return false;
    const std::uint32_t half = width / 2;
    std::uint16_t* row_out = row_scratch.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint16_t* row = pixels + std::size_t{y} * width;
        for (std::uint32_t i = 0; i < half; ++i) {
            row_out[i] = row[2 * i];
            row_out[width - 1 - i] = row[2 * i + 1];
        }
        if (width % 2)
            row_out[half] = row[width - 1];
        std::copy_n(row_out, width, row);
    }
    return true;
}

bool reorder_four_taps(const std::uint16_t* pixels, Geometry image, std::span<std::uint16_t> out)
{
    if (out.size() < image.samples())
        return false;
    const std::uint32_t width = image.width;
    const std::uint32_t half_width = width / 2;
    const std::uint32_t half_height = image.height / 2;
    const std::uint16_t* group = pixels;
    for (std::uint32_t r = 0; r < half_height; ++r) {
        std::uint16_t* top = out.data() + std::size_t{r} * width;
        std::uint16_t* bottom = out.data() + std::size_t{image.height - 1 - r} * width;
        for (std::uint32_t i = 0; i < half_width; ++i, group += 4) {
            top[i] = group[0];
            top[width - 1 - i] = group[1];
            bottom[i] = group[2];
            bottom[width - 1 - i] = group[3];
        }
        if (width % 2) {
            top[half_width] = 0;
            bottom[half_width] = 0;
        }
    }
    if (image.height % 2)
        std::fill_n(out.data() + std::size_t{half_height} * width, width, std::uint16_t{0});
    return true;
}

}  // namespace post_processing
