/*
 * Checks how samples sent by a two-tap or four-tap sensor are put back in image order.
 * reorder_two_taps works in place, row by row, through a scratch of at least one row. Pairs are
 * sent left then right; the left tap fills from the left edge and the right tap from the right
 * edge inward, with an odd last sample placed in the middle. reorder_four_taps copies into an
 * output of at least the image's size, each group of four filling the corners of a row pair
 * inward. Too small a scratch makes either call return false and change nothing.
 */
#include "legacy_sdk/post_processing/tap_reorder.h"

#include "tests/support/guarded_buffer.h"
#include "tests/support/kernel_roads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using post_processing::Geometry;
using post_processing::reorder_four_taps;
using post_processing::reorder_two_taps;
using Samples = std::vector<std::uint16_t>;

// Left-tap samples are 10 to 13 and right-tap samples 20 to 23, so a misplaced sample shows which
// tap it came from.
enum : std::uint16_t { L0 = 10, L1, L2, L3, R0 = 20, R1, R2, R3 };

struct Two_tap_case {
    const char* name;
    std::uint32_t width;
    Samples row_sent;
    Samples row_placed;
};

TEST(TapReorder, TwoTapsPutTheRightTapBackwardsFromTheRightEdge)
{
    const Two_tap_case cases[] = {
        {"width 6", 6, {L0, R0, L1, R1, L2, R2}, {L0, L1, L2, R2, R1, R0}},
        {"width 2", 2, {L0, R0}, {L0, R0}},
        {"odd width: the last sample fills the middle", 7, {L0, R0, L1, R1, L2, R2, 99},
         {L0, L1, L2, 99, R2, R1, R0}},
        {"width 1", 1, {99}, {99}},
    };
    for (const Kernel_road& road : kernel_roads())
        for (const Two_tap_case& c : cases) {
            Samples pixels = c.row_sent;
            // Each row is sent twice, as a 2-row image, so the second row checks the row stride.
            pixels.insert(pixels.end(), c.row_sent.begin(), c.row_sent.end());
            Samples scratch(c.width);
            ASSERT_TRUE(reorder_two_taps(pixels.data(), Geometry{c.width, 2}, scratch, road.features)) << c.name;
            Samples expected = c.row_placed;
            expected.insert(expected.end(), c.row_placed.begin(), c.row_placed.end());
            EXPECT_EQ(pixels, expected) << road.name << " " << c.name;
        }
}

TEST(TapReorder, TwoTapRowsWiderThan4096SamplesAreReorderedWhole)
{
    constexpr std::uint32_t width = 6000;
    for (const Kernel_road& road : kernel_roads()) {
        Samples pixels(width);
        // 6000 samples counting up from 0 fit in 16 bits; the left-tap samples are the even ones
        // and the right-tap samples the odd ones.
        std::iota(pixels.begin(), pixels.end(), std::uint16_t{0});
        Samples scratch(width);
        ASSERT_TRUE(reorder_two_taps(pixels.data(), Geometry{width, 1}, scratch, road.features));
        for (std::uint32_t i = 0; i < width / 2; ++i) {
            ASSERT_EQ(pixels[i], 2 * i) << road.name << " " << i;
            ASSERT_EQ(pixels[width - 1 - i], 2 * i + 1) << road.name << " " << i;
        }
    }
}

TEST(TapReorder, TwoTapsRefuseARowScratchShorterThanARow)
{
    Samples pixels{L0, R0, L1, R1};
    Samples scratch(3);
    // A scratch of 3 for a row of 4 is refused before any sample moves.
    EXPECT_FALSE(reorder_two_taps(pixels.data(), Geometry{4, 1}, scratch, platform::cpu_features()));
    EXPECT_EQ(pixels, (Samples{L0, R0, L1, R1}));
}

// The group sent at (row pair r, step i) is tagged 100 r + 10 i + quadrant.
Samples four_tap_stream(Geometry image)
{
    Samples sent;
    for (std::uint32_t r = 0; r < image.height / 2; ++r)
        for (std::uint32_t i = 0; i < image.width / 2; ++i)
            for (std::uint16_t q = 0; q < 4; ++q)
                sent.push_back(static_cast<std::uint16_t>(100 * r + 10 * i + q));
    // Samples after the last row pair, which form the middle row of an odd height, are 7.
    sent.resize(image.samples(), 7);
    return sent;
}

struct Four_tap_case {
    const char* name;
    Geometry image;
    Samples placed;
};

TEST(TapReorder, FourTapsFillTheQuadrantsFromTheCornersInward)
{
    // In the 4 x 4 case, group 0 of row pair 0 goes to (0, 0), (0, 3), (3, 0) and (3, 3), and
    // group 1 goes one step inward, giving row 0 as 0, 10, 11, 1.
    const Four_tap_case cases[] = {
        {"4 x 4", {4, 4}, {0, 10, 11, 1, 100, 110, 111, 101, 102, 112, 113, 103, 2, 12, 13, 3}},
        {"odd width: middle column 0", {3, 2}, {0, 0, 1, 2, 0, 3}},
        {"odd height: the samples after the row pairs fill the middle row", {2, 3}, {0, 1, 7, 7, 2, 3}},
        {"one row: nothing but the middle row", {2, 1}, {7, 7}},
    };
    for (const Kernel_road& road : kernel_roads())
        for (const Four_tap_case& c : cases) {
            const Samples sent = four_tap_stream(c.image);
            // The output is filled with 55 so that any position the call leaves alone would show;
            // the odd-width case expects 0 in the middle column instead.
            Samples out(c.image.samples(), 55);
            ASSERT_TRUE(reorder_four_taps(sent.data(), c.image, out, road.features)) << c.name;
            EXPECT_EQ(out, c.placed) << road.name << " " << c.name;
        }
}

TEST(TapReorder, FourTapsRefuseAScratchSmallerThanTheImage)
{
    const Samples sent = four_tap_stream({4, 4});
    // 15 outputs for 16 samples are refused, and the output keeps its 55s.
    Samples out(15, 55);
    EXPECT_FALSE(reorder_four_taps(sent.data(), Geometry{4, 4}, out, platform::cpu_features()));
    EXPECT_EQ(out, Samples(15, 55));
}

// Where each sample of a row pair lands, written out from the quadrant rule.
Samples four_tap_model(const Samples& sent, Geometry image)
{
    Samples out(image.samples(), 0);
    std::size_t next = 0;
    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    for (std::uint32_t r = 0; r < h / 2; ++r)
        for (std::uint32_t i = 0; i < w / 2; ++i) {
            out[r * w + i] = sent[next++];
            out[r * w + w - 1 - i] = sent[next++];
            out[(h - 1 - r) * w + i] = sent[next++];
            out[(h - 1 - r) * w + w - 1 - i] = sent[next++];
        }
    // An odd height copies the next width samples, those after all row pairs, into the middle row;
    // an odd middle column keeps the 0 it started with.
    if (h % 2)
        std::copy_n(sent.begin() + static_cast<std::ptrdiff_t>(next), w, out.begin() + static_cast<std::ptrdiff_t>(h / 2 * w));
    return out;
}

// Widths around the vector step (16 pairs or groups) on both sides, with the
// input and the output ending at a guard page.
TEST(TapReorder, EveryWidthStaysInsideItsBuffersAndPlacesEverySample)
{
    for (const Kernel_road& road : kernel_roads())
        for (std::uint32_t width = 1; width <= 100; ++width)
            for (std::uint32_t height : {1u, 2u, 3u, 4u}) {
                const Geometry image{width, height};
                Guarded_buffer<std::uint16_t> pixels(image.samples());
                // Counting from 1 keeps every sample distinct from the 0 of the middle column, and
                // 100 x 4 = 400 fits in 16 bits.
                std::iota(pixels.data(), pixels.data() + image.samples(), std::uint16_t{1});
                const Samples sent(pixels.data(), pixels.data() + image.samples());

                Guarded_buffer<std::uint16_t> out(image.samples());
                ASSERT_TRUE(reorder_four_taps(pixels.data(), image, out.span(), road.features));
                ASSERT_EQ(Samples(out.data(), out.data() + image.samples()), four_tap_model(sent, image))
                    << road.name << " four taps " << width << "x" << height;

                Guarded_buffer<std::uint16_t> row(width);
                // The two-tap check compares against sent, so it relies on pixels being unchanged
                // by reorder_four_taps; a scratch of exactly one row is given.
                ASSERT_TRUE(reorder_two_taps(pixels.data(), image, row.span(), road.features));
                for (std::uint32_t y = 0; y < height; ++y)
                    for (std::uint32_t i = 0; i < width / 2; ++i) {
                        ASSERT_EQ(pixels[y * width + i], sent[y * width + 2 * i]) << road.name << " " << width;
                        ASSERT_EQ(pixels[y * width + width - 1 - i], sent[y * width + 2 * i + 1])
                            << road.name << " " << width;
                    }
            }
}

}  // namespace
