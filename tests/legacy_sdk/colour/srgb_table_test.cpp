// The sRGB output table: each depth's entries against a reference written from
// the curve's definition (f32 division and linear segment, double power segment).
#include "legacy_sdk/colour/output_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Rebuilds one entry the way the table must: x comes from a float division, the linear branch
// multiplies in float and only then widens, and the power branch runs in double. At 14 bits, entry
// 51 gives x = 51/16383 ≈ 0.003113, under the 0.0031308 bound, and entry 52 (≈ 0.003174) is the
// first on the power curve.
std::uint32_t reference_entry(std::uint32_t i, std::uint32_t maximum)
{
    const float maximum_f = static_cast<float>(maximum);
    const float x = static_cast<float>(i) / maximum_f;
    const double x_d = x;
    double y;
    if (x_d <= 0.0031308) {
        const float linear = x * 12.92f;
        y = linear;
    } else {
        y = 1.055 * std::pow(x_d, 0.4166666666666667) - 0.055;
    }
    // The product is truncated, not rounded, and only the low 16 bits are kept; at x = 1 this
    // gives maximum − 1, as RisesAndTopsOutOneBelowTheMaximum expects.
    const double scaled = static_cast<double>(maximum_f) * y;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(scaled)) & 0xFFFF);
}

class SrgbTable : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SrgbTable, MatchesTheCurveEntryByEntry)
{
    const std::uint32_t bits = GetParam();
    // maximum is the top input code, 16383 at 14 bits, so the table must hold 16384 entries.
    const std::uint32_t maximum = (1u << bits) - 1;
    const auto table = oru::build_srgb_table(bits);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->size(), maximum + 1u);
    for (std::uint32_t i = 0; i <= maximum; ++i)
        ASSERT_EQ((*table)[i], reference_entry(i, maximum)) << "entry " << i << " at " << bits << " bits";
}

TEST_P(SrgbTable, RisesAndTopsOutOneBelowTheMaximum)
{
    const std::uint32_t bits = GetParam();
    const auto table = oru::build_srgb_table(bits);
    ASSERT_NE(table, nullptr);
    // Entries may repeat but never fall; at 14 bits the last three all hold 16382.
    for (std::size_t i = 1; i < table->size(); ++i)
        ASSERT_LE((*table)[i - 1], (*table)[i]) << "entry " << i;
    EXPECT_EQ(table->back(), (1u << bits) - 2);
}

INSTANTIATE_TEST_SUITE_P(Depths, SrgbTable, ::testing::Values(8u, 12u, 14u, 16u));

TEST(SrgbTableValues, At14BitsTheLinearSegmentEndsAtEntry51)
{
    const auto table = oru::build_srgb_table(14);
    ASSERT_NE(table, nullptr);
    const std::vector<std::uint32_t> head(table->begin(), table->begin() + 6);
    EXPECT_EQ(head, (std::vector<std::uint32_t>{0, 12, 25, 38, 51, 64}));
    // Entry 1 is 16383 × (1/16383 × 12.92 in float) ≈ 12.92, truncated to 12.
    for (std::uint32_t i = 0; i <= 51; ++i) {
        const float linear = static_cast<float>(i) / 16383.0f * 12.92f;
        EXPECT_EQ((*table)[i], static_cast<std::uint32_t>(16383.0 * static_cast<double>(linear))) << i;
    }
    EXPECT_EQ((*table)[16381], 16382u);
    EXPECT_EQ((*table)[16382], 16382u);
    EXPECT_EQ((*table)[16383], 16382u);
}

TEST(SrgbTableValues, At8BitsOnlyEntry0IsLinear)
{
    // At 8 bits entry 1 is already x = 1/255 ≈ 0.0039, above the linear bound, so only entry 0 is
    // linear.
    const auto table = oru::build_srgb_table(8);
    ASSERT_NE(table, nullptr);
    const std::vector<std::uint32_t> head(table->begin(), table->begin() + 6);
    EXPECT_EQ(head, (std::vector<std::uint32_t>{0, 12, 21, 28, 33, 38}));
    EXPECT_EQ(table->back(), 254u);
}

TEST(SrgbTableValues, DepthsOutside1To16AreRefused)
{
    // Depth 0 and every depth above 16 must give a null table.
    for (std::uint32_t bits : {0u, 17u, 31u, 32u, 64u})
        EXPECT_EQ(oru::build_srgb_table(bits), nullptr) << bits;
    // One bit is the smallest accepted depth: maximum 1, two entries.
    EXPECT_EQ(oru::build_srgb_table(1)->size(), 2u);
}

}  // namespace
