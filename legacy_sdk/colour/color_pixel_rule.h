// The plain per-pixel rule of the colour transform: separate products and
// sums, truncation toward zero, 16-bit table entries, saturating stores. The
// scalar road runs it on every pixel, the vector road on its last count mod 8.
// Everything here has internal linkage: each road's unit compiles its own copy,
// so the vector unit's copy (built for AVX2) never serves the scalar road.
// Units including this are built with floating-point contraction off.
#pragma once

#include "legacy_sdk/colour/color_kernels.h"

#include <cstdint>

namespace oru {
namespace {

// Clamps to [0, maximum] before conversion (NaN gives 0), so the conversion
// to integer never leaves its range.
inline float clamp_to_range(float value, float maximum)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < maximum ? value : maximum;
}

// Output element 2 - r of samples s0, s1, s2 from matrix row r, before the shift.
template <bool with_table>
inline std::uint32_t pixel_row(const Color_kernel_input& input, int r, float s0, float s1, float s2)
{
    const float* row = input.m + 3 * r;
    const float value = (s2 * row[0] + s1 * row[1]) + s0 * row[2];
    const auto index = static_cast<std::uint32_t>(static_cast<std::int32_t>(clamp_to_range(value, input.maximum)));
    if constexpr (with_table)
        return input.table[index] & 0xFFFFu;
    else
        return index;
}

template <unsigned format, unsigned shift>
inline void store_pixel(std::uint16_t* colour, std::uint32_t pixel, const std::uint32_t element[3])
{
    if constexpr (format == 0) {
        std::uint16_t* out = colour + 3 * static_cast<std::uint64_t>(pixel);
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<std::uint16_t>(element[k] >> shift);
    } else {
        constexpr unsigned stride = format == 1 ? 3 : 4;
        auto* out = reinterpret_cast<std::uint8_t*>(colour) + stride * static_cast<std::uint64_t>(pixel);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t value = element[k] >> shift;
            out[k] = static_cast<std::uint8_t>(value < 255u ? value : 255u);
        }
        if constexpr (format == 2)
            out[3] = 0;
    }
}

// Transforms one pixel: reads its samples first, so an in-place output may overwrite them.
template <bool with_table, unsigned format, unsigned shift>
inline void transform_pixel(const Color_kernel_input& input, std::uint16_t* colour, std::uint32_t pixel,
                            std::uint16_t sample0, std::uint16_t sample1, std::uint16_t sample2)
{
    const float s0 = sample0, s1 = sample1, s2 = sample2;
    std::uint32_t element[3];
    for (int r = 0; r < 3; ++r)
        element[2 - r] = pixel_row<with_table>(input, r, s0, s1, s2);
    store_pixel<format, shift>(colour, pixel, element);
}

}  // namespace
}  // namespace oru
