// Tap-gain balance: each tap's part of the image goes through that tap's
// 16-bit look-up table.
#pragma once

#include "legacy_sdk/post_processing/geometry.h"
#include "platform/cpu_features.h"

#include <cstdint>
#include <span>

namespace post_processing {

// luts holds one table per tap, each of mask + 1 entries (mask = 2^bits - 1).
// 2 taps: the left width/2 samples of every row become luts[0][p & mask] & mask,
// the next width/2 luts[1][p & mask] & mask. 4 taps: the quadrants of
// width/2 x height/2 become luts[t][p & mask], t = 0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left. The last column or row of an odd size keeps its
// samples; any other number of tables changes nothing. Takes the AVX2 form when
// features allow.
void apply_tap_luts(std::uint16_t* pixels, Geometry image, std::span<const std::uint16_t* const> luts,
                    std::uint32_t mask, const platform::Cpu_features& features);

}  // namespace post_processing
