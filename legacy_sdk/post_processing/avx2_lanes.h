// Small helpers for the AVX2 translation units only. They have internal
// linkage, so no copy compiled with AVX2 can stand in for code of another form.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace post_processing {
namespace {

inline __m256i load_samples(const std::uint16_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

inline void store_samples(std::uint16_t* at, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

// The low and high eight 16-bit samples widened to 32-bit lanes.
inline __m256i widen_low(__m256i samples)
{
    return _mm256_cvtepu16_epi32(_mm256_castsi256_si128(samples));
}

inline __m256i widen_high(__m256i samples)
{
    return _mm256_cvtepu16_epi32(_mm256_extracti128_si256(samples, 1));
}

// Sixteen 32-bit lanes of values 0 .. 65535 back to sixteen samples, in order.
inline __m256i narrow(__m256i low, __m256i high)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
}

}  // namespace
}  // namespace post_processing
