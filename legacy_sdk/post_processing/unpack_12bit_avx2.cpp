// Compiled with AVX2 enabled; reached only when the processor has it.
#include "legacy_sdk/post_processing/unpack_12bit_forms.h"

#include <immintrin.h>

namespace post_processing {

namespace {

// Triples per step and the bytes a step reads (two 16-byte loads 12 bytes apart).
constexpr std::size_t step_triples = 8;
constexpr std::size_t step_read_bytes = 28;

}  // namespace

void unpack_12bit_avx2(const std::uint8_t* packed, std::uint16_t* out, std::size_t triples)
{
    // Vector constants stay inside: a static one would run AVX2 code at load time on any processor.
    // Per 128-bit lane: four triples (12 bytes) into eight 16-bit words, the even
    // word b0:b1 (b0 high) and the odd word b2:b1 (b2 high).
    const __m256i word_order = _mm256_setr_epi8(1, 0, 1, 2, 4, 3, 4, 5, 7, 6, 7, 8, 10, 9, 10, 11,
                                                1, 0, 1, 2, 4, 3, 4, 5, 7, 6, 7, 8, 10, 9, 10, 11);
    // word >> 4 is already the odd sample; the even one keeps b1's low nibble instead.
    const __m256i shifted_keep = _mm256_set1_epi32(static_cast<int>(0xFFFF0FF0u));
    const __m256i low_nibble_keep = _mm256_set1_epi32(0x0000000F);
    std::size_t t = 0;
    for (; (triples - t) * 3 >= step_read_bytes; t += step_triples) {
        const std::uint8_t* in = packed + 3 * t;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
        const __m256i words =
            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), word_order);
        const __m256i samples = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(words, 4), shifted_keep),
                                                _mm256_and_si256(words, low_nibble_keep));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * t), samples);
    }
    unpack_12bit_scalar(packed + 3 * t, out + 2 * t, triples - t);
}

}  // namespace post_processing
