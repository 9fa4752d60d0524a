// The vector road (AVX2 + FMA): eight pixels per group read from the three
// planes, fused multiply-adds, round-to-nearest-even conversion, table
// gathers, saturating packs; the last count mod 8 pixels take the plain rule.
// Built with -mavx2 -mfma: nothing here may be inline code shared with other
// units, so it includes no header with external inline functions it calls.
#include "legacy_sdk/colour/color_kernel_table.h"
#include "legacy_sdk/colour/color_kernels.h"
#include "legacy_sdk/colour/color_pixel_rule.h"

#include <immintrin.h>

namespace oru {

namespace {

struct Rows {
    __m256i element[3];  // output elements 0, 1, 2 of eight pixels, as 32-bit values
};

inline __m256 load_samples(const std::uint16_t* plane)
{
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane));
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(samples));
}

template <unsigned format>
inline void store_group(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows);

// 48 bytes: pixels as u16 triples. Packs pair the elements per pixel, then
// each lane's two 8-byte pixels shrink to 6 bytes and the lanes close up.
template <>
inline void store_group<0>(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows)
{
    const __m256i e0_e2 = _mm256_packus_epi32(rows.element[0], rows.element[2]);
    const __m256i e1_0 = _mm256_packus_epi32(rows.element[1], _mm256_setzero_si256());
    const __m256i e0e1 = _mm256_unpacklo_epi16(e0_e2, e1_0);
    const __m256i e2_0 = _mm256_unpackhi_epi16(e0_e2, e1_0);
    const __m256i pixels_01_45 = _mm256_unpacklo_epi32(e0e1, e2_0);
    const __m256i pixels_23_67 = _mm256_unpackhi_epi32(e0e1, e2_0);
    const __m256i drop_pad = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1,  //
                                              0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    const __m256i a = _mm256_shuffle_epi8(pixels_01_45, drop_pad);  // dwords a0 a1 a2 - a4 a5 a6 -
    const __m256i b = _mm256_shuffle_epi8(pixels_23_67, drop_pad);  // dwords b0 b1 b2 - b4 b5 b6 -
    const __m256i first = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 1, 2, 0, 0, 0, 4, 5)),
                                             _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 0, 0, 0, 1, 2, 0, 0)),
                                             0x38);
    const __m256i second = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(6, 0, 0, 0, 0, 0, 0, 0)),
                                              _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 5, 6, 0, 0, 0, 0)),
                                              0x0E);
    std::uint16_t* out = colour + 3 * static_cast<std::uint64_t>(pixel);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(second));
}

// Each pixel as one dword: element 0, 1, 2 saturated to a byte, then 0.
inline __m256i pixel_dwords(const Rows& rows)
{
    const __m256i byte_max = _mm256_set1_epi32(255);
    const __m256i e0 = _mm256_min_epu32(rows.element[0], byte_max);
    const __m256i e1 = _mm256_min_epu32(rows.element[1], byte_max);
    const __m256i e2 = _mm256_min_epu32(rows.element[2], byte_max);
    return _mm256_or_si256(e0, _mm256_or_si256(_mm256_slli_epi32(e1, 8), _mm256_slli_epi32(e2, 16)));
}

// 24 bytes: the dwords lose their fourth byte, then the lanes close up.
template <>
inline void store_group<1>(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows)
{
    const __m256i drop_fourth = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                                 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixel_dwords(rows), drop_fourth),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    auto* out = reinterpret_cast<std::uint8_t*>(colour) + 3 * static_cast<std::uint64_t>(pixel);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
}

// 32 bytes: one dword per pixel.
template <>
inline void store_group<2>(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows)
{
    auto* out = reinterpret_cast<std::uint8_t*>(colour) + 4 * static_cast<std::uint64_t>(pixel);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixel_dwords(rows));
}

template <bool with_table, unsigned format, unsigned shift>
struct Vector_kernel {
    static void run(const Color_kernel_input& input, std::uint16_t* colour, const Color_planes& planes,
                    std::uint32_t count)
    {
        __m256 m[9];
        for (int k = 0; k < 9; ++k)
            m[k] = _mm256_set1_ps(input.m[k]);
        const __m256 zero = _mm256_setzero_ps();
        const __m256 maximum = _mm256_set1_ps(input.maximum);
        const auto* table = reinterpret_cast<const int*>(input.table);
        const std::uint32_t groups_end = count & ~7u;
        for (std::uint32_t i = 0; i < groups_end; i += 8) {
            const __m256 s0 = load_samples(planes.plane[0] + i);
            const __m256 s1 = load_samples(planes.plane[1] + i);
            const __m256 s2 = load_samples(planes.plane[2] + i);
            Rows rows;
            for (int r = 0; r < 3; ++r) {
                __m256 t = _mm256_mul_ps(s2, m[3 * r]);
                t = _mm256_fmadd_ps(s1, m[3 * r + 1], t);
                t = _mm256_fmadd_ps(s0, m[3 * r + 2], t);
                // max first: a NaN row becomes 0, as on the plain road.
                t = _mm256_min_ps(_mm256_max_ps(t, zero), maximum);
                __m256i value = _mm256_cvtps_epi32(t);
                if constexpr (with_table)
                    value = _mm256_i32gather_epi32(table, value, 4);
                if constexpr (shift != 0)
                    value = _mm256_srli_epi32(value, shift);
                rows.element[2 - r] = value;
            }
            store_group<format>(colour, i, rows);
        }
        for (std::uint32_t i = groups_end; i < count; ++i)
            transform_pixel<with_table, format, shift>(input, colour, i, planes.plane[0][i], planes.plane[1][i],
                                                       planes.plane[2][i]);
    }
};

constexpr Color_kernel_family family = color_kernel_family<Vector_kernel>();

}  // namespace

const Color_kernel_family& vector_color_kernels() { return family; }

}  // namespace oru
