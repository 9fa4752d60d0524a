/*
 * These tests check the raw translation routines with marked LUTs whose output reveals which LUT
 * each pixel went through. Two-tap images split each row into a left and a right half, and
 * four-tap images split into quadrants numbered clockwise from top left. A leftover odd column or
 * row stays unchanged. Lookups and results are masked to the bit depth, and the AVX2 run must give
 * the scalar run's pixels.
 */
#include "legacy_sdk/tap_balance/translate.h"
#include "legacy_sdk/tap_balance/translate_runs.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using tap_balance::translate_four_taps;
using tap_balance::translate_two_taps;

namespace {

// This is a 12-bit mask, so every LUT here has 4096 entries.
constexpr std::uint16_t mask = 0x0FFF;

// LUT t maps every value v to (t + 1) * 0x100 + (v & 0xFF): bits 8 to 11 tell
// which LUT a pixel went through; the images start with bits 12 to 15 set.
struct Marked_luts {
    Marked_luts()
    {
        for (std::size_t t = 0; t < tables.size(); ++t) {
            tables[t].resize(mask + 1);
            for (std::size_t v = 0; v <= mask; ++v)
                tables[t][v] = static_cast<std::uint16_t>((t + 1) * 0x100 + (v & 0xFF));
            // These pointers aim into the vectors' storage and stay valid only while this object
            // lives and the tables are not resized.
            pointers[t] = tables[t].data();
        }
    }
    std::array<std::vector<std::uint16_t>, 4> tables;
    const std::uint16_t* pointers[4];
};

std::vector<std::uint16_t> image(int width, int height)
{
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>(0xF000 | (i % 200));
    return pixels;
}

// Which LUT turned a pixel into what it now holds: 0 to 3, or -1 when it is unchanged.
int lut_of(std::uint16_t before, std::uint16_t after)
{
    if (after == before)
        return -1;
    // For example, an output of 0x0305 went through LUT 3 - 1 = 2. A translated pixel never equals
    // its input, because the input has 0xF000 set and the output does not.
    return (after >> 8) - 1;
}

}  // namespace

TEST(TranslatePixels, TwoTapsSplitEveryRowInHalves)
{
    Marked_luts luts;
    for (int width : {8, 7}) {
        const int height = 3;
        auto pixels = image(width, height);
        const auto before = pixels;
        translate_two_taps(pixels.data(), width, height, luts.pointers, mask);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * width + x;
                // For width 8, x 0 to 3 use LUT 0 and x 4 to 7 use LUT 1. For width 7, x 0 to 2
                // use LUT 0, x 3 to 5 use LUT 1, and x 6 is untouched.
                int expected = x < width / 2 ? 0 : x < 2 * (width / 2) ? 1 : -1;
                ASSERT_EQ(lut_of(before[i], pixels[i]), expected) << "width " << width << " at " << x << "," << y;
                if (expected >= 0) {
                    EXPECT_EQ(pixels[i] & 0xFF, before[i] & 0xFF);
                }
            }
        }
    }
}

TEST(TranslatePixels, FourTapsGoThroughTheirQuadrants)
{
    Marked_luts luts;
    struct Size {
        int width, height;
    } sizes[] = {{100, 60}, {7, 5}};
    for (Size size : sizes) {
        auto pixels = image(size.width, size.height);
        const auto before = pixels;
        translate_four_taps(pixels.data(), size.width, size.height, luts.pointers, mask);
        const int half_width = size.width / 2;
        const int half_height = size.height / 2;
        int counts[5] = {};
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * size.width + x;
                bool left = x < half_width;
                bool right = x >= half_width && x < 2 * half_width;
                bool top = y < half_height;
                bool bottom = y >= half_height && y < 2 * half_height;
                // Top-right is 1 and bottom-right is 2, so the numbering runs clockwise.
                int expected = top && left ? 0 : top && right ? 1 : bottom && right ? 2 : bottom && left ? 3 : -1;
                ASSERT_EQ(lut_of(before[i], pixels[i]), expected) << size.width << "x" << size.height << " at " << x << "," << y;
                ++counts[expected + 1];
            }
        }
        // Each quadrant holds exactly half_width * half_height pixels: 1500 for 100 x 60, and 6
        // for 7 x 5.
        for (int t = 1; t <= 4; ++t)
            EXPECT_EQ(counts[t], half_width * half_height);
    }
}

TEST(TranslatePixels, LookupAndResultAreMaskedToTheBitDepth)
{
    std::vector<std::uint16_t> lut(mask + 1);
    for (std::size_t v = 0; v <= mask; ++v)
        lut[v] = static_cast<std::uint16_t>(0xF000 | (mask - v));
    const std::uint16_t* luts[2] = {lut.data(), lut.data()};
    std::vector<std::uint16_t> pixels = {0xF001, 0x0FFF};
    translate_two_taps(pixels.data(), 2, 1, luts, mask);
    // 0xF001 is masked to 1 before the lookup. lut[1] is 0xFFFE, and masking the result leaves
    // 0x0FFE.
    EXPECT_EQ(pixels[0], 0x0FFE);
    // lut[4095] is 0xF000, which the mask reduces to 0.
    EXPECT_EQ(pixels[1], 0x0000);
}

// The AVX2 road gives the scalar road's pixels on every run length and at every
// bit depth, the top value of each LUT included.
TEST(TranslatePixels, VectorRoadMatchesTheScalarRoad)
{
    if (tap_balance::translate_run_for_this_processor() != tap_balance::translate_run_avx2)
        GTEST_SKIP() << "this processor has no AVX2";
    for (int bits : {1, 8, 12, 16}) {
        // At 16 bits the mask is 0xFFFF, and mask + 1u gives 65536 LUT entries.
        const auto mask = static_cast<std::uint16_t>((1u << bits) - 1);
        std::vector<std::uint16_t> lut(mask + 1u);
        for (std::size_t v = 0; v <= mask; ++v)
            lut[v] = static_cast<std::uint16_t>(0xA000 + v * 7919u);
        // Every run length from 0 to 40 is tried, the empty run included.
        for (int count = 0; count <= 40; ++count) {
            std::vector<std::uint16_t> pixels(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                pixels[i] = static_cast<std::uint16_t>(i % 3 == 0 ? 0xFFFF : i * 2654435761u >> 13);
            auto scalar = pixels;
            tap_balance::translate_run_scalar(scalar.data(), count, lut.data(), mask);
            tap_balance::translate_run_avx2(pixels.data(), count, lut.data(), mask);
            ASSERT_EQ(pixels, scalar) << bits << " bits, " << count << " pixels";
        }
    }
}
