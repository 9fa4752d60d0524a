// Compiled with AVX2 enabled; reached only when the processor has it.
#include "legacy_sdk/post_processing/avx2_lanes.h"
#include "legacy_sdk/post_processing/tap_luts_forms.h"

namespace post_processing {

namespace {

// Entries lut[index] of eight 32-bit lanes. The gather reads two entries at a
// time; at the last entry it reads the pair before and takes the upper one.
inline __m256i look_up(const std::uint16_t* lut, __m256i index, __m256i last_pair)
{
    const __m256i pair = _mm256_min_epu32(index, last_pair);
    const __m256i entries = _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut), pair, 2);
    const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(index, pair), 4);
    return _mm256_and_si256(_mm256_srlv_epi32(entries, shift), _mm256_set1_epi32(0xFFFF));
}

}  // namespace

void lut_run_avx2(std::uint16_t* samples, std::uint32_t count, const std::uint16_t* lut, std::uint32_t in_mask,
                  std::uint32_t out_mask)
{
    const __m256i in = _mm256_set1_epi16(static_cast<short>(in_mask));
    const __m256i out = _mm256_set1_epi16(static_cast<short>(out_mask));
    const __m256i last_pair = _mm256_set1_epi32(static_cast<int>(in_mask - 1));
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i index = _mm256_and_si256(load_samples(samples + i), in);
        const __m256i low = look_up(lut, widen_low(index), last_pair);
        const __m256i high = look_up(lut, widen_high(index), last_pair);
        store_samples(samples + i, _mm256_and_si256(narrow(low, high), out));
    }
    lut_run_scalar(samples + i, count - i, lut, in_mask, out_mask);
}

}  // namespace post_processing
