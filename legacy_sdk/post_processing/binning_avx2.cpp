// Compiled with AVX2 enabled; reached only when the processor has it.
#include "legacy_sdk/post_processing/avx2_lanes.h"
#include "legacy_sdk/post_processing/binning_forms.h"

namespace post_processing {

namespace {

inline __m256i load_sums(const std::uint32_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Loads eight 32-bit sums, adds the values and stores them back, with no alignment needed.
inline void add_to_sums(std::uint32_t* at, __m256i values)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(load_sums(at), values));
}

// The eight sums of neighbouring sample pairs of 16 samples, as 32-bit lanes.
inline __m256i pair_sums(__m256i samples)
{
    // Each 32-bit lane holds two neighbouring samples. The mask keeps the lower-addressed one and
    // the shift by 16 brings down the other, so lane j becomes in[2j] + in[2j+1].
    return _mm256_add_epi32(_mm256_and_si256(samples, _mm256_set1_epi32(0xFFFF)), _mm256_srli_epi32(samples, 16));
}

std::uint32_t add_singles(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count)
{
    std::uint32_t j = 0;
    // Sixteen samples per step. The count done is returned so the scalar form can finish the rest.
    for (; j + 16 <= count; j += 16) {
        const __m256i samples = load_samples(in + j);
        add_to_sums(sums + j, widen_low(samples));
        add_to_sums(sums + j + 8, widen_high(samples));
    }
    return j;
}

std::uint32_t add_pairs(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, __m256i max)
{
    std::uint32_t j = 0;
    for (; j + 16 <= count; j += 16) {
        // Output j reads in[2j]: 32 input samples give 16 sums, each clamped to max before it is
        // added, as in the scalar form.
        add_to_sums(sums + j, _mm256_min_epu32(pair_sums(load_samples(in + 2 * j)), max));
        add_to_sums(sums + j + 8, _mm256_min_epu32(pair_sums(load_samples(in + 2 * j + 16)), max));
    }
    return j;
}

std::uint32_t add_quads(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, __m256i max)
{
    std::uint32_t j = 0;
    // Each step turns 32 input samples into 8 quad sums: pair sums first, then hadd adds
    // neighbouring pairs.
    for (; j + 8 <= count; j += 8) {
        // hadd works per 128-bit lane: outputs come as 0 1 4 5 | 2 3 6 7.
        const __m256i quads = _mm256_hadd_epi32(pair_sums(load_samples(in + 4 * j)),
                                                pair_sums(load_samples(in + 4 * j + 16)));
        // Permute 0xD8 takes 64-bit blocks 0, 2, 1, 3, which restores the order 0 to 7.
        add_to_sums(sums + j, _mm256_min_epu32(_mm256_permute4x64_epi64(quads, 0xD8), max));
    }
    return j;
}

}  // namespace

void add_row_avx2(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, std::uint32_t factor,
                  std::uint32_t max)
{
    // max is at most 65535, so it fits the signed lane value; the min that uses it compares
    // unsigned.
    const __m256i max_lanes = _mm256_set1_epi32(static_cast<int>(max));
    std::uint32_t done = 0;
    // Factor 3 and any other factor leave done at 0, so the whole stretch goes to the scalar form.
    if (factor == 1)
        done = add_singles(in, sums, count);
    else if (factor == 2)
        done = add_pairs(in, sums, count, max_lanes);
    else if (factor == 4)
        done = add_quads(in, sums, count, max_lanes);
    // With count 20 and factor 2, the vectors do 16 outputs, then the scalar form does 4 more from
    // in + 32.
    add_row_scalar(in + done * factor, sums + done, count - done, factor, max);
}

void store_row_avx2(const std::uint32_t* sums, std::uint16_t* out, std::uint32_t count, std::uint32_t max)
{
    const __m256i max_lanes = _mm256_set1_epi32(static_cast<int>(max));
    std::uint32_t j = 0;
    // Two sets of eight sums are clamped, then packed into 16 samples in order.
    for (; j + 16 <= count; j += 16)
        store_samples(out + j, narrow(_mm256_min_epu32(load_sums(sums + j), max_lanes),
                                      _mm256_min_epu32(load_sums(sums + j + 8), max_lanes)));
    // The last count mod 16 sums go through the scalar form.
    store_row_scalar(sums + j, out + j, count - j, max);
}

}  // namespace post_processing
