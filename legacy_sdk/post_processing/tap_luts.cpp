/*
 * Applies per-tap look-up tables by halves of rows. apply_tap_luts picks the scalar or AVX2 run
 * for one stretch of samples, and lut_rows sends the left half of each row in a band through one
 * table and the next half through another. Two tables cover every row and mask the output. Four
 * tables cover a top band and a bottom band and leave the output unmasked.
 */
#include "legacy_sdk/post_processing/tap_luts.h"

#include "legacy_sdk/post_processing/tap_luts_forms.h"

namespace post_processing {

namespace {

struct Lut_rows {
    Lut_run run;
    std::uint32_t in_mask;
    std::uint32_t out_mask;
};

// Rows [first, last) through left_lut on their left half and right_lut on the next half.
void lut_rows(const Lut_rows& how, std::uint16_t* pixels, Geometry image, std::uint32_t first, std::uint32_t last,
              const std::uint16_t* left_lut, const std::uint16_t* right_lut)
{
    // An odd width leaves the last column alone: 641 gives two halves of 320, and column 640 keeps
    // its samples.
    const std::uint32_t half = image.width / 2;
    for (std::uint32_t y = first; y < last; ++y) {
        std::uint16_t* row = pixels + std::size_t{y} * image.width;
        how.run(row, half, left_lut, how.in_mask, how.out_mask);
        how.run(row + half, half, right_lut, how.in_mask, how.out_mask);
    }
}

}  // namespace

void lut_run_scalar(std::uint16_t* samples, std::uint32_t count, const std::uint16_t* lut, std::uint32_t in_mask,
                    std::uint32_t out_mask)
{
    // in_mask keeps the index within the table's mask + 1 entries.
    for (std::uint32_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::uint16_t>(lut[samples[i] & in_mask] & out_mask);
}

void apply_tap_luts(std::uint16_t* pixels, Geometry image, std::span<const std::uint16_t* const> luts,
                    std::uint32_t mask, const platform::Cpu_features& features)
{
    // The AVX2 run is taken only when mask is at least 1; a mask of 0 stays scalar.
    const Lut_run run = features.avx2 && mask >= 1 ? lut_run_avx2 : lut_run_scalar;
    const std::uint32_t half_height = image.height / 2;
    if (luts.size() == 2) {
        lut_rows({run, mask, mask}, pixels, image, 0, image.height, luts[0], luts[1]);
    } else if (luts.size() == 4) {
        // An output mask of 0xFFFF keeps each table entry as it is.
        const Lut_rows unmasked{run, mask, 0xFFFF};
        lut_rows(unmasked, pixels, image, 0, half_height, luts[0], luts[1]);
        // The bottom band takes table 3 on the left and table 2 on the right; 2 x half_height
        // leaves the last row of an odd height alone.
        lut_rows(unmasked, pixels, image, half_height, 2 * half_height, luts[3], luts[2]);
    }
}

}  // namespace post_processing
