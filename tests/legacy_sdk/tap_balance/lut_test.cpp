/*
 * Checks calculate_lut, which fills each tap's LUT from a least-squares gain line in mV fitted to
 * the table's rows, and checks fit_line itself. The expected entries are rebuilt here step by
 * step. A pixel value's signal level at the analogue gain, capped at the last row's mV, gives the
 * tap's gain on its line. The entry is then the pixel value divided by that gain, clamped to the
 * pixel range.
 */
#include "legacy_sdk/tap_balance/lut.h"
#include "tests/legacy_sdk/tap_balance/table_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using tap_balance::calculate_lut;
using tap_balance::fit_line;

namespace {

// Signal level of pixel value i for n values at an analogue gain.
double level_of(int i, int n, float gain)
{
    // Pixel value n - 1 maps to 2000 divided by 10^((gain × 0.0358 + 5.5) / 20); at gain 0 that is
    // about 1062 mV for value 4095.
    return i * 2.0 / (n - 1) * 1000.0 / std::pow(10.0, (gain * 0.0358 + 5.5) / 20.0);
}

// What a tap's entry is when its gain is a line in mV that the table's rows follow exactly.
int expected_entry(int i, int n, float gain, Gain_line line, float last_mV, bool rounded)
{
    // Levels above the last row use the last row's gain.
    double v = std::min(level_of(i, n, gain), static_cast<double>(last_mV));
    double g = static_cast<double>(line.at_zero) + static_cast<double>(line.per_mV) * v;
    // Rounding adds 0.5 before the floor, so a quotient of 2.5 gives 3 when rounded and 2 when
    // not.
    double entry = std::floor(i / g + (rounded ? 0.5 : 0.0));
    return static_cast<int>(std::clamp(entry, 0.0, n - 1.0));
}

struct Lut_case {
    const char* name;
    std::vector<float> mV;
    std::vector<Gain_line> taps;
    float gain;
};

// Levels and gains are binary fractions, so rows lie exactly on their lines
// and the fit gives each line back without rounding.
constexpr float step = 1.0f / 8192;
const Lut_case lut_cases[] = {
    {"2 taps, flat", ascending_levels, {{1.0f, 0.0f}, {1.0f, 0.0f}}, 0.0f},
    {"4 taps, flat", ascending_levels, {{1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}}, 0.0f},
    {"2 taps, sloped", ascending_levels, {{1.0f, step}, {0.875f, -step / 2}}, 0.0f},
    {"4 taps, sloped", ascending_levels, {{1.0625f, 0.0f}, {0.9375f, step}, {1.125f, -step}, {0.96875f, step / 8}}, 0.0f},
    {"2 taps, levels past the last row", {0.0f, 100.0f, 200.0f, 300.0f, 400.0f}, {{1.0f, 2 * step}, {1.25f, -step}}, 0.0f},
    {"4 taps, high gain", ascending_levels, {{1.0f, 0.0f}, {0.9375f, step}, {1.125f, -step}, {0.875f, 0.0f}}, 100.0f},
};

}  // namespace

TEST(CalculateLut, TwelveBitLutsFollowTheFittedGainOfEveryTap)
{
    for (const Lut_case& c : lut_cases) {
        auto table = table_of(c.mV, c.taps);
        ASSERT_TRUE(calculate_lut(c.gain, table)) << c.name;
        const bool four_taps = c.taps.size() == 4;
        for (std::size_t tap = 0; tap < c.taps.size(); ++tap) {
            // Two-tap LUTs round every entry; four-tap LUTs round only tap 0 and truncate taps 1
            // to 3.
            const bool rounded = !four_taps || tap == 0;
            int mismatches = 0;
            for (int i = 0; i < 4096; ++i) {
                int expected = expected_entry(i, 4096, c.gain, c.taps[tap], c.mV.back(), rounded);
                // In two-tap LUTs, an entry the formula sends to 0 becomes the top value in the
                // upper half of the range.
                if (!four_taps && i > 2048 && expected == 0)
                    expected = 4095;
                // At most three mismatches per tap are reported, so one wrong LUT does not flood
                // the output.
                if (table.lut[tap][i] != expected && ++mismatches <= 3)
                    ADD_FAILURE() << c.name << " tap " << tap << " entry " << i << ": " << table.lut[tap][i]
                                  << " expected " << expected;
            }
        }
    }
}

TEST(CalculateLut, FlatTableAtGainZeroIsTheIdentity)
{
    for (std::size_t taps : {2u, 4u}) {
        auto table = table_of(ascending_levels, std::vector<Gain_line>(taps, {1.0f, 0.0f}));
        // With gain 1 everywhere, each entry is i / 1, so every LUT is the identity.
        ASSERT_TRUE(calculate_lut(0.0f, table));
        for (std::size_t tap = 0; tap < taps; ++tap) {
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ(table.lut[tap][i], i) << taps << " taps, tap " << tap;
        }
    }
}

TEST(CalculateLut, FewerThanFourRowsAreRefusedWithTheLutsUntouched)
{
    auto table = table_of(ascending_levels, {{1.0f, 0.0f}, {1.0f, 0.0f}});
    table.num_rows = 3;
    table.mV.resize(3);
    table.gain[0].resize(3);
    table.gain[1].resize(3);
    // Sevens in every entry show that the refused call left tap 0's LUT as it was.
    table.lut[0].assign(4096, 7);
    EXPECT_FALSE(calculate_lut(0.0f, table));
    EXPECT_EQ(std::count(table.lut[0].begin(), table.lut[0].end(), 7), 4096);
}

TEST(CalculateLut, LutsOfTheWrongSizeAreRefused)
{
    auto table = table_of(ascending_levels, {{1.0f, 0.0f}, {1.0f, 0.0f}});
    table.lut[1].resize(100);
    EXPECT_FALSE(calculate_lut(0.0f, table));
}

// Entries are clamped before they become integers: a large quotient is the
// top value, not what is left of it modulo 65536.
TEST(CalculateLut, LargeQuotientsClampToTheTopValue)
{
    struct Case {
        int pixel_values;
        float gain_of_taps;
    } cases[] = {{4096, 1.0f / 32}, {65536, 0.5f}, {4096, 0.001f}};
    for (const Case& c : cases) {
        auto table = table_of(ascending_levels, {{c.gain_of_taps, 0.0f}, {c.gain_of_taps, 0.0f}}, c.pixel_values);
        ASSERT_TRUE(calculate_lut(0.0f, table));
        const int max = c.pixel_values - 1;
        for (int i = 1; i < c.pixel_values; ++i) {
            int expected = static_cast<int>(std::min<double>(std::floor(i / static_cast<double>(c.gain_of_taps) + 0.5), max));
            ASSERT_EQ(table.lut[0][i], expected) << c.pixel_values << " values, entry " << i;
        }
    }
}

TEST(CalculateLut, NegativeAndZeroGainsNeverWrap)
{
    for (float gain_of_taps : {-1.0f, 0.0f}) {
        auto table = table_of(ascending_levels, {{gain_of_taps, 0.0f}, {gain_of_taps, 0.0f}});
        ASSERT_TRUE(calculate_lut(0.0f, table));
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(table.lut[1][i], i > 2048 ? 4095 : 0) << gain_of_taps << " entry " << i;
    }
}

// Rows of one level make the least-squares line undefined: no division by
// zero, the 2-tap fit takes the rows' mean gain and 4 taps go to the top value.
TEST(CalculateLut, RowsOfOneLevelDivideByNothing)
{
    const std::vector<float> one_level(5, 800.0f);
    auto two_taps = table_of(one_level, {{1.0f, 0.0f}, {0.5f, 0.0f}});
    ASSERT_TRUE(calculate_lut(0.0f, two_taps));
    // Tap 1's gain is 0.5, so 1000 becomes 2000, and 3000 becomes 6000, which is clamped to 4095.
    EXPECT_EQ(two_taps.lut[0][1000], 1000);
    EXPECT_EQ(two_taps.lut[1][1000], 2000);
    EXPECT_EQ(two_taps.lut[1][3000], 4095);
    auto four_taps = table_of(one_level, std::vector<Gain_line>(4, {1.0f, 0.0f}));
    ASSERT_TRUE(calculate_lut(0.0f, four_taps));
    for (std::size_t tap = 0; tap < 4; ++tap)
        EXPECT_EQ(std::count(four_taps.lut[tap].begin(), four_taps.lut[tap].end(), 4095), 4096);
}

TEST(FitLine, LeastSquaresThroughPoints)
{
    const double x[] = {0.0, 1.0, 2.0, 3.0};
    const double on_line[] = {1.0, 3.0, 5.0, 7.0};
    auto line = fit_line(x, on_line, 4);
    EXPECT_DOUBLE_EQ(line.slope, 2.0);
    EXPECT_DOUBLE_EQ(line.intercept, 1.0);
    const double scattered[] = {1.0, 2.0, 2.0, 5.0};
    line = fit_line(x, scattered, 4);
    // The means are 1.5 and 2.5. The sums of products of deviations are 6 and 5, so the slope is 6
    // / 5 = 1.2 and the intercept is 2.5 - 1.2 × 1.5 = 0.7.
    EXPECT_DOUBLE_EQ(line.slope, 1.2);
    EXPECT_DOUBLE_EQ(line.intercept, 0.7);
    const double same_x[] = {2.0, 2.0, 2.0, 2.0};
    line = fit_line(same_x, scattered, 4);
    // With every x equal, the slope is 0 and the intercept is the mean of y.
    EXPECT_EQ(line.slope, 0.0);
    EXPECT_DOUBLE_EQ(line.intercept, 2.5);
}
