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
    __m256i element[3];  // output elements 0, 1, 2 of eight pixels, 32-bit values of at most 16 bits
};

// What every group of an image uses, held in registers for the whole image.
struct Group_constants {
    __m256 m[9];
    __m256 zero;
    __m256 maximum;
    const int* table;
};

inline __m256 load_samples(const std::uint16_t* plane)
{
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane));
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(samples));
}

template <bool with_table, unsigned shift>
inline Rows transform_rows(const Group_constants& k, const Color_planes& planes, std::uint32_t pixel)
{
    const __m256 s0 = load_samples(planes.plane[0] + pixel);
    const __m256 s1 = load_samples(planes.plane[1] + pixel);
    const __m256 s2 = load_samples(planes.plane[2] + pixel);
    Rows rows;
    for (int r = 0; r < 3; ++r) {
        __m256 t = _mm256_mul_ps(s2, k.m[3 * r]);
        t = _mm256_fmadd_ps(s1, k.m[3 * r + 1], t);
        t = _mm256_fmadd_ps(s0, k.m[3 * r + 2], t);
        // max first: a NaN row becomes 0, as on the plain road.
        t = _mm256_min_ps(_mm256_max_ps(t, k.zero), k.maximum);
        __m256i value = _mm256_cvtps_epi32(t);
        if constexpr (with_table)
            value = _mm256_i32gather_epi32(k.table, value, 4);
        if constexpr (shift != 0)
            value = _mm256_srli_epi32(value, shift);
        rows.element[2 - r] = value;
    }
    return rows;
}

inline void store_16_bytes(void* out, __m128i bytes) { _mm_storeu_si128(static_cast<__m128i*>(out), bytes); }

// Groups store either exactly their own bytes, or, cheaper, whole 16-byte
// pieces of which the spare bytes after the group's output are overwritten by
// the next group: every group but an image's last.
enum class Store { exact, spilling };

template <unsigned format, Store store>
inline void store_group(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows);

// 48 bytes: pixels as u16 triples. Elements 0 and 1 share a dword, element 2
// joins them as a qword per pixel, and each lane's two qwords shrink to 12 bytes.
template <Store store>
inline void store_u16_triples(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows)
{
    const __m256i pairs = _mm256_or_si256(rows.element[0], _mm256_slli_epi32(rows.element[1], 16));
    const __m256i drop_pad = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1,  //
                                              0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    // dwords a0 a1 a2 - a4 a5 a6 -: pixels 0 and 1, then 4 and 5; b: pixels 2 and 3, then 6 and 7.
    const __m256i a = _mm256_shuffle_epi8(_mm256_unpacklo_epi32(pairs, rows.element[2]), drop_pad);
    const __m256i b = _mm256_shuffle_epi8(_mm256_unpackhi_epi32(pairs, rows.element[2]), drop_pad);
    std::uint16_t* out = colour + 3 * static_cast<std::uint64_t>(pixel);
    if constexpr (store == Store::spilling) {
        store_16_bytes(out, _mm256_castsi256_si128(a));
        store_16_bytes(out + 6, _mm256_castsi256_si128(b));
        store_16_bytes(out + 12, _mm256_extracti128_si256(a, 1));
        store_16_bytes(out + 18, _mm256_extracti128_si256(b, 1));
    } else {
        const __m256i first =
            _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 1, 2, 0, 0, 0, 4, 5)),
                               _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 0, 0, 0, 1, 2, 0, 0)), 0x38);
        const __m256i second =
            _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(6, 0, 0, 0, 0, 0, 0, 0)),
                               _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 5, 6, 0, 0, 0, 0)), 0x0E);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
        store_16_bytes(out + 16, _mm256_castsi256_si128(second));
    }
}

// Each lane's four pixels as bytes saturated to 255: elements 0, 1 and 2 of
// the lane's pixels in turn, then four zero bytes. Packs work on the ports the
// arithmetic leaves free.
inline __m256i lane_bytes(const Rows& rows)
{
    const __m256i byte_max = _mm256_set1_epi16(255);
    const __m256i e0_e1 = _mm256_min_epu16(_mm256_packus_epi32(rows.element[0], rows.element[1]), byte_max);
    const __m256i e2_0 = _mm256_min_epu16(_mm256_packus_epi32(rows.element[2], _mm256_setzero_si256()), byte_max);
    return _mm256_packus_epi16(e0_e1, e2_0);
}

// 24 bytes: 12 bytes of pixel triples in each lane.
template <Store store>
inline void store_u8_triples(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows)
{
    const __m256i triples = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1,  //
                                             0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    const __m256i lanes = _mm256_shuffle_epi8(lane_bytes(rows), triples);
    auto* out = reinterpret_cast<std::uint8_t*>(colour) + 3 * static_cast<std::uint64_t>(pixel);
    if constexpr (store == Store::spilling) {
        store_16_bytes(out, _mm256_castsi256_si128(lanes));
        store_16_bytes(out + 12, _mm256_extracti128_si256(lanes, 1));
    } else {
        const __m256i packed = _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
        store_16_bytes(out, _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
}

// 32 bytes: each pixel's three bytes and a zero byte.
inline void store_u8_quads(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows)
{
    const __m256i quads = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                           0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    auto* out = reinterpret_cast<std::uint8_t*>(colour) + 4 * static_cast<std::uint64_t>(pixel);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(lane_bytes(rows), quads));
}

template <unsigned format, Store store>
inline void store_group(std::uint16_t* colour, std::uint32_t pixel, const Rows& rows)
{
    if constexpr (format == 0)
        store_u16_triples<store>(colour, pixel, rows);
    else if constexpr (format == 1)
        store_u8_triples<store>(colour, pixel, rows);
    else
        store_u8_quads(colour, pixel, rows);
}

template <bool with_table, unsigned format, unsigned shift>
struct Vector_kernel {
    static void run(const Color_kernel_input& input, std::uint16_t* colour, const Color_planes& planes,
                    std::uint32_t count)
    {
        Group_constants k;
        for (int j = 0; j < 9; ++j)
            k.m[j] = _mm256_set1_ps(input.m[j]);
        k.zero = _mm256_setzero_ps();
        k.maximum = _mm256_set1_ps(input.maximum);
        k.table = reinterpret_cast<const int*>(input.table);
        const std::uint32_t groups_end = count & ~7u;
        const std::uint32_t last_group = groups_end == 0 ? 0 : groups_end - 8;
        for (std::uint32_t i = 0; i < last_group; i += 8)
            store_group<format, Store::spilling>(colour, i, transform_rows<with_table, shift>(k, planes, i));
        if (groups_end != 0)
            store_group<format, Store::exact>(colour, last_group,
                                              transform_rows<with_table, shift>(k, planes, last_group));
        for (std::uint32_t i = groups_end; i < count; ++i)
            transform_pixel<with_table, format, shift>(input, colour, i, planes.plane[0][i], planes.plane[1][i],
                                                       planes.plane[2][i]);
    }
};

constexpr Color_kernel_family family = color_kernel_family<Vector_kernel>();

}  // namespace

const Color_kernel_family& vector_color_kernels() { return family; }

}  // namespace oru
