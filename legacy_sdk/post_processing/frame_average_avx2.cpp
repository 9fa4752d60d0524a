// Compiled with AVX2 enabled; reached only when the processor has it.
#include "legacy_sdk/post_processing/avx2_lanes.h"
#include "legacy_sdk/post_processing/frame_average_forms.h"

namespace post_processing {

namespace {

// sum / 2^shift.
struct Shift_divide {
    __m128i shift;

    __m256i operator()(__m256i sum) const { return _mm256_srl_epi32(sum, shift); }
};

// sum / divisor, truncated, for sums below 2^31. The reciprocal is raised by
// 2^-21, more than the single-precision roundings can take off, so the
// estimate is never below the quotient and at most 0.04 above it: one step down
// where estimate x divisor passes the sum makes it exact.
struct Reciprocal_divide {
    __m256i divisor;
    __m256 reciprocal;

    explicit Reciprocal_divide(std::uint32_t d)
        : divisor(_mm256_set1_epi32(static_cast<int>(d))),
          reciprocal(_mm256_set1_ps(static_cast<float>(1.0 / d * (1.0 + 1.0 / (1 << 21)))))
    {
    }

    __m256i operator()(__m256i sum) const
    {
        const __m256i estimate = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), reciprocal));
        return _mm256_add_epi32(estimate, _mm256_cmpgt_epi32(_mm256_mullo_epi32(estimate, divisor), sum));
    }
};

template <class Divide>
void average_steps(const Average_run& run, std::size_t from, std::size_t count, const Divide& divide)
{
    std::size_t i = from;
    for (; i + 16 <= count; i += 16) {
        const __m256i samples = load_samples(run.image + i);
        store_samples(run.slot + i, samples);
        __m256i low = widen_low(samples);
        __m256i high = widen_high(samples);
        for (std::uint32_t f = 0; f < run.other_count; ++f) {
            const __m256i other = load_samples(run.others[f] + i);
            low = _mm256_add_epi32(low, widen_low(other));
            high = _mm256_add_epi32(high, widen_high(other));
        }
        store_samples(run.image + i, narrow(divide(low), divide(high)));
    }
    average_samples_scalar(run, i, count);
}

}  // namespace

void average_samples_avx2(const Average_run& run, std::size_t from, std::size_t count)
{
    const std::uint32_t d = run.divisor;
    if ((d & (d - 1)) == 0)
        average_steps(run, from, count, Shift_divide{_mm_cvtsi32_si128(__builtin_ctz(d))});
    else
        average_steps(run, from, count, Reciprocal_divide(d));
}

}  // namespace post_processing
