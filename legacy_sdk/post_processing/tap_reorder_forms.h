// The forms of the tap reorder, over runs of sample pairs: the first sample of
// pair i goes to left[i], the second to right_last[-i].
#pragma once

#include <cstdint>

namespace post_processing {

// Pairs [from, count), pair i at in[stride x i] and in[stride x i + 1].
void split_pairs_scalar(const std::uint16_t* in, std::uint32_t stride, std::uint16_t* left,
                        std::uint16_t* right_last, std::uint32_t from, std::uint32_t count);

// Two taps: count pairs packed one after the other.
using Two_tap_pairs = void (*)(const std::uint16_t* in, std::uint16_t* left, std::uint16_t* right_last,
                               std::uint32_t count);
void two_tap_pairs_scalar(const std::uint16_t* in, std::uint16_t* left, std::uint16_t* right_last,
                          std::uint32_t count);
void two_tap_pairs_avx2(const std::uint16_t* in, std::uint16_t* left, std::uint16_t* right_last,
                        std::uint32_t count);

// Four taps: count groups of four, the first pair of each to the top row, the second to the bottom row.
struct Quadrant_rows {
    std::uint16_t* top_left;
    std::uint16_t* top_right_last;
    std::uint16_t* bottom_left;
    std::uint16_t* bottom_right_last;
};
using Four_tap_groups = void (*)(const std::uint16_t* in, const Quadrant_rows& out, std::uint32_t count);
void four_tap_groups_scalar(const std::uint16_t* in, const Quadrant_rows& out, std::uint32_t count);
void four_tap_groups_avx2(const std::uint16_t* in, const Quadrant_rows& out, std::uint32_t count);

}  // namespace post_processing
