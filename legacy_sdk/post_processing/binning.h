// Software binning: blocks of samples summed into one, clamped to the bit depth.
#pragma once

#include "legacy_sdk/post_processing/geometry.h"
#include "platform/cpu_features.h"

#include <cstdint>
#include <optional>

namespace post_processing {

constexpr std::int32_t max_bin_factor = 128;

// Bins in place: each output sample is the sum of `horizontal` neighbours in a
// row, clamped to 2^bits - 1, summed over `vertical` such rows and clamped again.
// Factors below 1 count as 1; remainder columns and rows are dropped, and the
// buffer from the binned image's end to the old image's end becomes 0. Answers
// the new geometry (the old one for factors 1 x 1), or nothing, with the image
// untouched, for a factor above max_bin_factor or above the image's side.
// Takes the AVX2 form when features allow.
std::optional<Geometry> bin(std::uint16_t* pixels, Geometry image, std::int32_t vertical,
                            std::int32_t horizontal, std::uint32_t bits_per_pixel,
                            const platform::Cpu_features& features);

}  // namespace post_processing
