// Built with AVX2 code generation; called only when the processor has AVX2.
#include "legacy_sdk/tap_balance/translate_runs.h"

#include <immintrin.h>

namespace tap_balance {

namespace {

// The LUT entries at eight indices (each at most last), one per 32-bit lane.
// A gather reads 32 bits at each entry, so the last entry is read as the high
// half of the word at the entry before it: nothing beyond the LUT is touched.
__m256i lookup(const std::uint16_t* lut, __m256i indices, __m256i last, __m256i before_last)
{
    __m256i inside = _mm256_min_epu32(indices, before_last);
    __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), inside, 2);
    __m256i at_last = _mm256_cmpeq_epi32(indices, last);
    return _mm256_blendv_epi8(words, _mm256_srli_epi32(words, 16), at_last);
}

}  // namespace

void translate_run_avx2(std::uint16_t* pixels, int count, const std::uint16_t* lut, std::uint16_t mask)
{
    if (mask == 0) {
        translate_run_scalar(pixels, count, lut, mask);
        return;
    }
    const __m256i masks = _mm256_set1_epi32(mask);
    const __m256i before_last = _mm256_set1_epi32(mask - 1);
    constexpr int step = 16;
    int i = 0;
    for (; i + step <= count; i += step) {
        __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        __m256i low = _mm256_and_si256(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(values)), masks);
        __m256i high = _mm256_and_si256(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(values, 1)), masks);
        __m256i low_out = _mm256_and_si256(lookup(lut, low, masks, before_last), masks);
        __m256i high_out = _mm256_and_si256(lookup(lut, high, masks, before_last), masks);
        // packus works per 128-bit lane; the permute puts the eight pairs back in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(low_out, high_out), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), packed);
    }
    translate_run_scalar(pixels + i, count - i, lut, mask);
}

}  // namespace tap_balance
