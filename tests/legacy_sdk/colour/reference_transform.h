// The colour transform written out pixel by pixel from its rules, for each road:
// the vector road fuses and rounds to nearest even in whole groups of eight,
// the scalar road and the vector road's last count mod 8 pixels use separate
// products and sums and truncate. Both clamp, look up, shift and saturate.
#pragma once

#include "legacy_sdk/colour/color_transform_settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace colour_test {

enum class Road { vector, scalar };

using Samples = std::array<std::uint16_t, 3>;  // s0, s1, s2 of one pixel

// Matrix row r of one pixel, before clamping.
float reference_row(const oru::Matrix3& m, int r, const Samples& s, bool fused);
// The row value as an integer in [0, limit]: nearest-even or truncation, NaN 0.
std::uint32_t reference_clamp(float value, bool nearest, std::uint32_t limit);

// The bytes the transform writes for these pixels: 3, 4 or 6 per pixel.
// table: the output table the kernel was given, or null.
std::vector<std::uint8_t> reference_output(const oru::Color_transform_settings& settings,
                                           const oru::Output_table* table, Road road,
                                           const std::vector<Samples>& pixels);

}  // namespace colour_test
