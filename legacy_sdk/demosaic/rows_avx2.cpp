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

// NonGreenLanes: the blend mask of the lanes that hold red or blue sites.
template <int NonGreenLanes>
void steps(const Row& row, const Planar_row& out, std::uint32_t c, std::uint32_t end)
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
        store(out.own + c, _mm256_blend_epi16(left_right.value, sample, NonGreenLanes));
        store(out.green + c, _mm256_blend_epi16(sample, cross, NonGreenLanes));
        store(out.other + c, _mm256_blend_epi16(up_down.value, diagonal, NonGreenLanes));
    }
    planar_row_scalar(row, out, c, end);
}

}  // namespace

void planar_row_avx2(const Row& row, const Planar_row& out, std::uint32_t width)
{
    // Steps start on column 1, so lane i is column 1 + 16k + i.
    constexpr int odd_lanes = 0xAA;
    constexpr int even_lanes = 0x55;
    if (row.kind.non_green_parity == 1)
        steps<even_lanes>(row, out, 1, width - 1);
    else
        steps<odd_lanes>(row, out, 1, width - 1);
}

}  // namespace demosaic
