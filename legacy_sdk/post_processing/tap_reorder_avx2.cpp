// Compiled with AVX2 enabled; reached only when the processor has it.
#include "legacy_sdk/post_processing/avx2_lanes.h"
#include "legacy_sdk/post_processing/tap_reorder_forms.h"

namespace post_processing {

namespace {

struct Split {
    __m256i first;   // first samples of 16 pairs, in order
    __m256i second;  // second samples
};

// 16 pairs of 16-bit samples (two vectors) split into their first and second samples.
inline Split split_pairs16(__m256i a, __m256i b)
{
    // Per 128-bit lane: first samples to the low 8 bytes, second to the high.
    const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                                           0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m256i a_split = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(a, order), 0xD8);
    const __m256i b_split = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(b, order), 0xD8);
    return {_mm256_permute2x128_si256(a_split, b_split, 0x20), _mm256_permute2x128_si256(a_split, b_split, 0x31)};
}

// 16 pairs of 32-bit values split the same way.
inline Split split_pairs32(__m256i a, __m256i b)
{
    const __m256 af = _mm256_castsi256_ps(a);
    const __m256 bf = _mm256_castsi256_ps(b);
    return {_mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(af, bf, 0x88)), 0xD8),
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(af, bf, 0xDD)), 0xD8)};
}

inline __m256i reverse16(__m256i samples)
{
    const __m256i order = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,
                                           14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(samples, order), 0x4E);
}

// The 16 pairs from pair i on: first samples at left[i ..], second at right_last[-i - 15 .. -i] reversed.
inline void put_pairs(const Split& pairs, std::uint16_t* left, std::uint16_t* right_last, std::uint32_t i)
{
    store_samples(left + i, pairs.first);
    store_samples(right_last - i - 15, reverse16(pairs.second));
}

}  // namespace

void two_tap_pairs_avx2(const std::uint16_t* in, std::uint16_t* left, std::uint16_t* right_last,
                        std::uint32_t count)
{
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
        put_pairs(split_pairs16(load_samples(in + 2 * i), load_samples(in + 2 * i + 16)), left, right_last, i);
    split_pairs_scalar(in, 2, left, right_last, i, count);
}

void four_tap_groups_avx2(const std::uint16_t* in, const Quadrant_rows& out, std::uint32_t count)
{
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const std::uint16_t* group = in + 4 * i;
        // Each group is a top pair and a bottom pair: split 32-bit pairs first.
        const Split low = split_pairs32(load_samples(group), load_samples(group + 16));
        const Split high = split_pairs32(load_samples(group + 32), load_samples(group + 48));
        put_pairs(split_pairs16(low.first, high.first), out.top_left, out.top_right_last, i);
        put_pairs(split_pairs16(low.second, high.second), out.bottom_left, out.bottom_right_last, i);
    }
    split_pairs_scalar(in, 4, out.top_left, out.top_right_last, i, count);
    split_pairs_scalar(in + 2, 4, out.bottom_left, out.bottom_right_last, i, count);
}

}  // namespace post_processing
