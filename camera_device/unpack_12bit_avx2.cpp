// Compiled for AVX2; reached only when the processor and operating system have it.
#include "camera_device/unpack_12bit_steps.h"

#include <immintrin.h>

namespace camera_device {

namespace {

// Four groups (24 bytes, read as 28) make sixteen pixels: the 128-bit lanes
// get bytes 0-15 and 12-27, and in each lane every 16-bit pixel takes its two
// bytes as in the SSSE3 form (bytes 3j, 3j + 1 for an even pixel, low 12 bits;
// 3j + 1, 3j + 2 for an odd one, high 12 bits).
struct Avx2_step {
    static constexpr int words_used = 12;
    static constexpr int words_read = 14;
    static constexpr int pixels = 16;
    static constexpr int bytes = 32;

    static __m256i convert(const std::uint16_t* in)
    {
        const __m256i pairs = _mm256_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11, 0, 1, 1, 2, 3, 4,
                                               4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
        const __m256i even = _mm256_set1_epi32(0x00000FFF);
        const __m256i odd = _mm256_set1_epi32(static_cast<int>(0xFFFF0000));
        __m256i lanes = _mm256_shuffle_epi8(
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 6), reinterpret_cast<const __m128i*>(in)),
            pairs);
        return _mm256_or_si256(_mm256_and_si256(lanes, even), _mm256_and_si256(_mm256_srli_epi16(lanes, 4), odd));
    }
    static void store(std::uint16_t* out, const std::uint16_t* in)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), convert(in));
    }
    static void stream(std::uint16_t* out, const std::uint16_t* in)
    {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), convert(in));
    }
};

}  // namespace

int unpack_12bit_avx2(std::uint16_t* out, const std::uint16_t* in, int words)
{
    return unpack_in_steps<Avx2_step>(out, in, words);
}

}  // namespace camera_device
