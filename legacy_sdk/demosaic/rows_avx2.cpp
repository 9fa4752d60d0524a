// Compiled with AVX2 enabled; reached only when the processor has it. Uses no
// inline code of other files, so none of it is shared with the other forms.
//
// Sixteen pixels per step in 16-bit lanes. Sums would overflow 16 bits, so means
// are built from halves: a + b = 2h + l with h = floor((a + b) / 2) and l the lost
// bit; floor of a four-sample sum / 4 = floor((h1 + h2 + (l1 & l2)) / 2). Every
// value equals the scalar rule's over the whole 16-bit range.
#include "legacy_sdk/demosaic/rows.h"

#include <immintrin.h>

namespace demosaic {

namespace {

struct Half {
    __m256i value;  // floor((a + b) / 2)
    __m256i lost;   // (a + b) & 1
};

inline __m256i load(const std::uint16_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

inline void store(std::uint16_t* at, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

// avg rounds up; taking the odd bit back off truncates.
inline Half half(__m256i a, __m256i b, __m256i one)
{
    const __m256i lost = _mm256_and_si256(_mm256_xor_si256(a, b), one);
    return {_mm256_sub_epi16(_mm256_avg_epu16(a, b), lost), lost};
}

inline __m256i quarter(const Half& p, const Half& q, __m256i one)
{
    const Half sum = half(p.value, q.value, one);
    return _mm256_add_epi16(sum.value, _mm256_and_si256(sum.lost, _mm256_and_si256(p.lost, q.lost)));
}

// Stores of the full rows: streamed past the caches when the three planes are
// 32-byte aligned alike (page-aligned planes are), plain otherwise.
struct Stream_store {
    static void put(std::uint16_t* at, __m256i value) { _mm256_stream_si256(reinterpret_cast<__m256i*>(at), value); }
};

struct Plain_store {
    static void put(std::uint16_t* at, __m256i value) { store(at, value); }
};

// NonGreenLanes: the blend mask of the lanes that hold red or blue sites.
template <int NonGreenLanes, class Store>
std::uint32_t steps(const Row& row, const Planar_row& out, std::uint32_t c, std::uint32_t end)
{
    const __m256i one = _mm256_set1_epi16(1);
    for (; c + 16 <= end; c += 16) {
        const __m256i sample = load(row.mid + c);
        const Half left_right = half(load(row.mid + c - 1), load(row.mid + c + 1), one);
        const Half up_down = half(load(row.up + c), load(row.down + c), one);
        const Half above = half(load(row.up + c - 1), load(row.up + c + 1), one);
        const Half below = half(load(row.down + c - 1), load(row.down + c + 1), one);
        const __m256i cross = quarter(left_right, up_down, one);
        const __m256i diagonal = quarter(above, below, one);
        Store::put(out.own + c, _mm256_blend_epi16(left_right.value, sample, NonGreenLanes));
        Store::put(out.green + c, _mm256_blend_epi16(sample, cross, NonGreenLanes));
        Store::put(out.other + c, _mm256_blend_epi16(up_down.value, diagonal, NonGreenLanes));
    }
    return c;
}

template <class Store>
std::uint32_t steps_from(const Row& row, const Planar_row& out, std::uint32_t first, std::uint32_t end)
{
    // Lane i is column first + i; red or blue lanes are those of the row's parity.
    constexpr int odd_lanes = 0xAA;
    constexpr int even_lanes = 0x55;
    if (((first ^ row.kind.non_green_parity) & 1) == 0)
        return steps<even_lanes, Store>(row, out, first, end);
    return steps<odd_lanes, Store>(row, out, first, end);
}

std::uintptr_t address(const std::uint16_t* at) { return reinterpret_cast<std::uintptr_t>(at); }

constexpr std::uint32_t unalignable = 0xFFFFFFFF;

// Pixels from column 1 until the planes are 32-byte aligned, or unalignable
// when they cannot be aligned together.
std::uint32_t lead_pixels(const Planar_row& out)
{
    const std::uintptr_t offset = address(out.own + 1) & 31;
    const bool alike = ((address(out.own) ^ address(out.green)) & 31) == 0 &&
                       ((address(out.own) ^ address(out.other)) & 31) == 0;
    return alike && offset % 2 == 0 ? static_cast<std::uint32_t>((32 - offset) % 32 / 2) : unalignable;
}

}  // namespace

void planar_row_avx2(const Row& row, const Planar_row& out, std::uint32_t width)
{
    const std::uint32_t end = width - 1;
    const std::uint32_t lead = lead_pixels(out);
    std::uint32_t c = 1;
    if (lead != unalignable && 1 + lead + 16 <= end) {
        planar_row_scalar(row, out, 1, 1 + lead);
        c = steps_from<Stream_store>(row, out, 1 + lead, end);
        _mm_sfence();
    } else {
        c = steps_from<Plain_store>(row, out, 1, end);
    }
    planar_row_scalar(row, out, c, end);
}

}  // namespace demosaic
