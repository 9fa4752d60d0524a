// Single-precision arithmetic written out independently of the compiler's
// contraction setting and of the C library: a product or sum of two floats
// computed in double and rounded once to float is the correctly rounded float
// result.
#pragma once

#include "legacy_sdk/colour/matrix3.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace colour_test {

inline float product(float a, float b) { return static_cast<float>(static_cast<double>(a) * b); }
inline float sum(float a, float b) { return static_cast<float>(static_cast<double>(a) + b); }
// a x b + c rounded once. Not std::fma: some C libraries (mingw-w64's among
// them) round twice. The product is exact in double; the sum is rounded to
// odd there, from which one rounding to float is correct.
inline float fused(float a, float b, float c)
{
    const double p = static_cast<double>(a) * b;
    const double s = p + c;
    const double p_part = s - c;
    const double error = (p - p_part) + (c - (s - p_part));
    if (error == 0.0 || (std::bit_cast<std::uint64_t>(s) & 1) != 0)
        return static_cast<float>(s);
    return static_cast<float>(std::nextafter(s, error > 0.0 ? HUGE_VAL : -HUGE_VAL));
}

// Each element ((0 + m[r][0] n[0][c]) + m[r][1] n[1][c]) + m[r][2] n[2][c].
inline oru::Matrix3 separate_product(const oru::Matrix3& m, const oru::Matrix3& n)
{
    oru::Matrix3 t{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                t[3 * r + c] = sum(t[3 * r + c], product(m[3 * r + k], n[3 * k + c]));
    return t;
}

// The same with each step fused, as a contracting compiler would build it.
inline oru::Matrix3 fused_product(const oru::Matrix3& m, const oru::Matrix3& n)
{
    oru::Matrix3 t{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                t[3 * r + c] = fused(m[3 * r + k], n[3 * k + c], t[3 * r + c]);
    return t;
}

}  // namespace colour_test
