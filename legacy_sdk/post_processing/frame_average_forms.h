// The forms of the averaging run: each sample is stored in the ring slot, then
// replaced by (itself + the same sample of every other held frame) / divisor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace post_processing {

struct Average_run {
    std::uint16_t* image;
    std::uint16_t* slot;
    const std::uint16_t* const* others;
    std::uint32_t other_count;
    std::uint32_t divisor;  // other_count + 1, at most Frame_average::max_depth
};

using Average_samples = void (*)(const Average_run& run, std::size_t from, std::size_t count);
void average_samples_scalar(const Average_run& run, std::size_t from, std::size_t count);
void average_samples_avx2(const Average_run& run, std::size_t from, std::size_t count);

}  // namespace post_processing
