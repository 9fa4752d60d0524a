// Compiled for SSSE3; reached only when the processor has it.
#include "camera_device/unpack_12bit_steps.h"

#include <tmmintrin.h>

namespace camera_device {

namespace {

// Two groups (12 bytes, read as 16) make eight pixels. Each 16-bit lane takes
// the two bytes that hold its pixel: bytes 3j and 3j + 1 for an even pixel
// (their low 12 bits), bytes 3j + 1 and 3j + 2 for an odd one (their high 12 bits).
struct Ssse3_step {
    static constexpr int words_used = 6;
    static constexpr int words_read = 8;
    static constexpr int pixels = 8;
    static constexpr int bytes = 16;

    static __m128i convert(const std::uint16_t* in)
    {
        const __m128i pairs = _mm_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
        const __m128i even = _mm_set1_epi32(0x00000FFF);
        const __m128i odd = _mm_set1_epi32(static_cast<int>(0xFFFF0000));
        __m128i lanes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), pairs);
        return _mm_or_si128(_mm_and_si128(lanes, even), _mm_and_si128(_mm_srli_epi16(lanes, 4), odd));
    }
    static void store(std::uint16_t* out, const std::uint16_t* in)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), convert(in));
    }
    static void stream(std::uint16_t* out, const std::uint16_t* in)
    {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), convert(in));
    }
};

}  // namespace

int unpack_12bit_ssse3(std::uint16_t* out, const std::uint16_t* in, int words)
{
    return unpack_in_steps<Ssse3_step>(out, in, words);
}

}  // namespace camera_device
