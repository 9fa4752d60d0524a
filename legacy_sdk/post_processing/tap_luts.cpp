#include "legacy_sdk/post_processing/tap_luts.h"

namespace post_processing {

namespace {

void lut_run(std::uint16_t* samples, std::uint32_t count, const std::uint16_t* lut, std::uint32_t in_mask,
             std::uint32_t out_mask)
{
    for (std::uint32_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::uint16_t>(lut[samples[i] & in_mask] & out_mask);
}

// Rows [first, last) through left_lut on their left half and right_lut on the next half.
void lut_rows(std::uint16_t* pixels, Geometry image, std::uint32_t first, std::uint32_t last,
              const std::uint16_t* left_lut, const std::uint16_t* right_lut, std::uint32_t in_mask,
              std::uint32_t out_mask)
{
    const std::uint32_t half = image.width / 2;
    for (std::uint32_t y = first; y < last; ++y) {
        std::uint16_t* row = pixels + std::size_t{y} * image.width;
        lut_run(row, half, left_lut, in_mask, out_mask);
        lut_run(row + half, half, right_lut, in_mask, out_mask);
    }
}

}  // namespace

void apply_tap_luts(std::uint16_t* pixels, Geometry image, std::span<const std::uint16_t* const> luts,
                    std::uint32_t mask)
{
    const std::uint32_t half_height = image.height / 2;
    if (luts.size() == 2) {
        lut_rows(pixels, image, 0, image.height, luts[0], luts[1], mask, mask);
    } else if (luts.size() == 4) {
        constexpr std::uint32_t keep_all = 0xFFFF;
        lut_rows(pixels, image, 0, half_height, luts[0], luts[1], mask, keep_all);
        lut_rows(pixels, image, half_height, 2 * half_height, luts[3], luts[2], mask, keep_all);
    }
}

}  // namespace post_processing
