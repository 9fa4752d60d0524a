#include "legacy_sdk/post_processing/tap_luts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using post_processing::apply_tap_luts;
using post_processing::Geometry;
using Samples = std::vector<std::uint16_t>;

constexpr std::uint32_t mask_12bit = 0xFFF;

// Table t maps p to p + 1000 t + 1 (wrapping past 12 bits only where the test wants it).
std::vector<Samples> offset_tables(int taps)
{
    std::vector<Samples> tables(static_cast<std::size_t>(taps), Samples(mask_12bit + 1));
    for (int t = 0; t < taps; ++t)
        for (std::uint32_t p = 0; p <= mask_12bit; ++p)
            tables[static_cast<std::size_t>(t)][p] = static_cast<std::uint16_t>(p + 1000 * t + 1);
    return tables;
}

std::vector<const std::uint16_t*> pointers(const std::vector<Samples>& tables)
{
    std::vector<const std::uint16_t*> luts;
    for (const Samples& t : tables)
        luts.push_back(t.data());
    return luts;
}

TEST(TapLuts, TwoTapsTranslateTheLeftAndRightHalvesAndKeepAnOddLastColumn)
{
    const std::vector<Samples> tables = offset_tables(2);
    Samples pixels{5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    apply_tap_luts(pixels.data(), Geometry{5, 2}, pointers(tables), mask_12bit);
    EXPECT_EQ(pixels, (Samples{6, 6, 1006, 1006, 5, 6, 6, 1006, 1006, 5}));
}

TEST(TapLuts, TwoTapsMaskTheSampleAndTheTableEntry)
{
    std::vector<Samples> tables(2, Samples(mask_12bit + 1, 0xF123));
    Samples pixels{0xF005, 0x1005};
    apply_tap_luts(pixels.data(), Geometry{2, 1}, pointers(tables), mask_12bit);
    EXPECT_EQ(pixels, (Samples{0x123, 0x123}));
}

TEST(TapLuts, FourTapsTranslateQuadrantsClockwiseFromTopLeft)
{
    const std::vector<Samples> tables = offset_tables(4);
    const Geometry image{100, 60};
    Samples pixels(image.samples(), 7);
    apply_tap_luts(pixels.data(), image, pointers(tables), mask_12bit);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const int tap = y < 30 ? (x < 50 ? 0 : 1) : (x < 50 ? 3 : 2);
            ASSERT_EQ(pixels[y * image.width + x], 8 + 1000 * tap) << y << "," << x;
        }
}

TEST(TapLuts, FourTapsLeaveTheOddLastRowAndColumn)
{
    const std::vector<Samples> tables = offset_tables(4);
    Samples pixels(9, 7);
    apply_tap_luts(pixels.data(), Geometry{3, 3}, pointers(tables), mask_12bit);
    EXPECT_EQ(pixels, (Samples{8, 1008, 7, 3008, 2008, 7, 7, 7, 7}));
}

TEST(TapLuts, OtherTapCountsChangeNothing)
{
    for (int taps : {0, 1, 3}) {
        const std::vector<Samples> tables = offset_tables(taps);
        Samples pixels(16, 7);
        apply_tap_luts(pixels.data(), Geometry{4, 4}, pointers(tables), mask_12bit);
        EXPECT_EQ(pixels, Samples(16, 7)) << taps;
    }
}

}  // namespace
