/*
 * Puts the interleaved samples of two- and four-tap sensors at their image places. Each public
 * function picks the AVX2 or scalar splitter once from the CPU features, then calls it per row or
 * row pair with a row's first-column and last-column pointers. The AVX2 forms pass their leftover
 * pairs to split_pairs_scalar.
 */
#include "legacy_sdk/post_processing/tap_reorder.h"

#include "legacy_sdk/post_processing/tap_reorder_forms.h"

#include <algorithm>

namespace post_processing {

void split_pairs_scalar(const std::uint16_t* in, std::uint32_t stride, std::uint16_t* left,
                        std::uint16_t* right_last, std::uint32_t from, std::uint32_t count)
{
    // Starting at from lets the AVX2 forms hand over their remaining pairs; pair i lands at column
    // i and i columns left of the last.
    for (std::uint32_t i = from; i < count; ++i) {
        left[i] = in[stride * i];
        *(right_last - i) = in[stride * i + 1];
    }
}

void two_tap_pairs_scalar(const std::uint16_t* in, std::uint16_t* left, std::uint16_t* right_last,
                          std::uint32_t count)
{
    split_pairs_scalar(in, 2, left, right_last, 0, count);
}

void four_tap_groups_scalar(const std::uint16_t* in, const Quadrant_rows& out, std::uint32_t count)
{
    // The first pair of each group fills the top row; the pair two samples on (in + 2) fills the
    // bottom row.
    split_pairs_scalar(in, 4, out.top_left, out.top_right_last, 0, count);
    split_pairs_scalar(in + 2, 4, out.bottom_left, out.bottom_right_last, 0, count);
}

bool reorder_two_taps(std::uint16_t* pixels, Geometry image, std::span<std::uint16_t> row_scratch,
                      const platform::Cpu_features& features)
{
    const std::uint32_t width = image.width;
    if (row_scratch.size() < width)
        return false;
    const Two_tap_pairs pairs = features.avx2 ? two_tap_pairs_avx2 : two_tap_pairs_scalar;
    const std::uint32_t half = width / 2;
    std::uint16_t* row_out = row_scratch.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint16_t* row = pixels + std::size_t{y} * width;
        // Width 5 gives half 2: s0 goes to column 0, s1 to 4, s2 to 1 and s3 to 3, then column 2
        // takes s4. The row goes through scratch because writing in place would overwrite samples
        // not yet read.
        pairs(row, row_out, row_out + width - 1, half);
        if (width % 2)
            row_out[half] = row[width - 1];
        std::copy_n(row_out, width, row);
    }
    return true;
}

bool reorder_four_taps(const std::uint16_t* pixels, Geometry image, std::span<std::uint16_t> out,
                       const platform::Cpu_features& features)
{
    if (out.size() < image.samples())
        return false;
    const Four_tap_groups groups = features.avx2 ? four_tap_groups_avx2 : four_tap_groups_scalar;
    const std::uint32_t width = image.width;
    const std::uint32_t half_width = width / 2;
    const std::uint32_t half_height = image.height / 2;
    // Width 4, height 3: row pair 0 reads pixels[0..7] into rows 0 and 2, and row 1 then copies
    // pixels[8..11].
    for (std::uint32_t r = 0; r < half_height; ++r) {
        std::uint16_t* top = out.data() + std::size_t{r} * width;
        std::uint16_t* bottom = out.data() + std::size_t{image.height - 1 - r} * width;
        // Each row pair uses 4 x half_width input samples, so an odd width sends none for the
        // middle column, which is zeroed instead.
        groups(pixels + std::size_t{4} * half_width * r, Quadrant_rows{top, top + width - 1, bottom, bottom + width - 1},
               half_width);
        if (width % 2) {
            top[half_width] = 0;
            bottom[half_width] = 0;
        }
    }
    // An odd height ends with its middle row, sent after the row pairs in reading order.
    if (image.height % 2)
        std::copy_n(pixels + std::size_t{4} * half_width * half_height, width,
                    out.data() + std::size_t{half_height} * width);
    return true;
}

}  // namespace post_processing
