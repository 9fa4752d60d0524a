// Multi-tap sensors send the samples of their taps interleaved; these put them
// at their places in the image.
#pragma once

#include "legacy_sdk/post_processing/geometry.h"
#include "platform/cpu_features.h"

#include <cstdint>
#include <span>

namespace post_processing {

// Two taps: each row holds pairs (s0, s1), (s2, s3), ...; the left tap reads from
// the left edge rightwards, the right tap from the right edge leftwards, so s(2i)
// goes to column i and s(2i+1) to column width-1-i. In place, row by row through
// row_scratch; an odd width's middle column takes the row's last sample. False,
// with the image untouched, when row_scratch holds fewer than width samples.
bool reorder_two_taps(std::uint16_t* pixels, Geometry image, std::span<std::uint16_t> row_scratch,
                      const platform::Cpu_features& features);

// Four taps: each group of four samples belongs to the four quadrants, read from
// the corners towards the centre. For row pair r and i = 0 .. width/2 - 1 the
// next group goes to (r, i), (r, width-1-i), (height-1-r, i) and
// (height-1-r, width-1-i); an odd height ends with the middle row in reading
// order. Writes the whole image into out, a buffer apart from pixels (the
// middle column of an odd width becomes 0). False, with out
// untouched, when out holds fewer than width x height samples. Both take the
// AVX2 form when features allow.
bool reorder_four_taps(const std::uint16_t* pixels, Geometry image, std::span<std::uint16_t> out,
                       const platform::Cpu_features& features);

}  // namespace post_processing
