// The forms of binning's two row operations over a stretch of output samples.
#pragma once

#include <cstdint>

namespace post_processing {

struct Row_kernels {
    // sums[j] += the sum of `factor` neighbours from in[j x factor], clamped to
    // max when factor is above 1.
    void (*add_row)(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, std::uint32_t factor,
                    std::uint32_t max);
    // out[j] = min(sums[j], max).
    void (*store_row)(const std::uint32_t* sums, std::uint16_t* out, std::uint32_t count, std::uint32_t max);
};

void add_row_scalar(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, std::uint32_t factor,
                    std::uint32_t max);
void store_row_scalar(const std::uint32_t* sums, std::uint16_t* out, std::uint32_t count, std::uint32_t max);
// Vector steps for the factors 1, 2 and 4; the scalar form for the others and the tails.
void add_row_avx2(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, std::uint32_t factor,
                  std::uint32_t max);
void store_row_avx2(const std::uint32_t* sums, std::uint16_t* out, std::uint32_t count, std::uint32_t max);

}  // namespace post_processing
