/*
 * Checks apply_tap_luts, which passes each sample through the lookup table of the sensor tap that
 * read it. Two tables split the image into left and right halves. Four tables split it into
 * quadrants numbered clockwise from the top left. An odd last column or row stays untouched, and
 * any other table count changes nothing. The mask bounds the table index, and the last test puts
 * each table against a guard page.
 */
#include "legacy_sdk/post_processing/tap_luts.h"

#include "tests/support/guarded_buffer.h"
#include "tests/support/kernel_roads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using post_processing::apply_tap_luts;
using post_processing::Geometry;
using Samples = std::vector<std::uint16_t>;

// Samples are twelve-bit, so tables have 4096 entries.
constexpr std::uint32_t mask_12bit = 0xFFF;

// Table t maps p to p + 1000 t + 1.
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

struct Lut_case {
    const char* name;
    int taps;
    Geometry image;
    Samples before;
    Samples after;
};

TEST(TapLuts, EachTapsPartGoesThroughItsTable)
{
    // In the 5 x 2 image of 5s, columns 0 and 1 become 6 and columns 2 and 3 become 1006. In the 3
    // x 3 image of 7s each quadrant is one sample, so the top right becomes 1008 and the bottom
    // left 3008.
    const Lut_case cases[] = {
        {"two taps: left and right halves, an odd last column kept", 2, {5, 2}, Samples(10, 5),
         {6, 6, 1006, 1006, 5, 6, 6, 1006, 1006, 5}},
        {"four taps: quadrants clockwise from top left, odd last row and column kept", 4, {3, 3}, Samples(9, 7),
         {8, 1008, 7, 3008, 2008, 7, 7, 7, 7}},
        {"one table: nothing", 1, {4, 1}, Samples(4, 7), Samples(4, 7)},
        {"three tables: nothing", 3, {4, 1}, Samples(4, 7), Samples(4, 7)},
    };
    for (const Kernel_road& road : kernel_roads())
        for (const Lut_case& c : cases) {
            const std::vector<Samples> tables = offset_tables(c.taps);
            Samples pixels = c.before;
            apply_tap_luts(pixels.data(), c.image, pointers(tables), mask_12bit, road.features);
            EXPECT_EQ(pixels, c.after) << road.name << " " << c.name;
        }
}

TEST(TapLuts, TwoTapsMaskTheSampleAndTheTableEntryFourTapsOnlyTheSample)
{
    for (const Kernel_road& road : kernel_roads())
        for (int taps : {2, 4}) {
            std::vector<Samples> tables(static_cast<std::size_t>(taps), Samples(mask_12bit + 1, 0xF123));
            Samples pixels(64, 0xF005);
            apply_tap_luts(pixels.data(), Geometry{32, 2}, pointers(tables), mask_12bit, road.features);
            // 0xF005 masks to index 5, whose entry is 0xF123; two taps mask that entry to 0x123,
            // while four taps keep it.
            EXPECT_EQ(pixels, Samples(64, taps == 2 ? 0x123 : 0xF123)) << road.name << " " << taps;
        }
}

TEST(TapLuts, FourTapsOf100x60TranslateFour50x30Quadrants)
{
    const std::vector<Samples> tables = offset_tables(4);
    const Geometry image{100, 60};
    for (const Kernel_road& road : kernel_roads()) {
        Samples pixels(image.samples(), 7);
        apply_tap_luts(pixels.data(), image, pointers(tables), mask_12bit, road.features);
        for (std::uint32_t y = 0; y < image.height; ++y)
            for (std::uint32_t x = 0; x < image.width; ++x) {
                // The quadrants are 50 x 30: tap 0 top left, 1 top right, 2 bottom right and 3
                // bottom left. Each table maps 7 to 8 + 1000 tap.
                const int tap = y < 30 ? (x < 50 ? 0 : 1) : (x < 50 ? 3 : 2);
                ASSERT_EQ(pixels[y * image.width + x], 8 + 1000 * tap) << road.name << " " << y << "," << x;
            }
    }
}

// Tables of every size end at a guard page and every entry, the last one
// included, is looked up: no road reads past a table.
TEST(TapLuts, EveryEntryUpToTheLastIsReadWithoutReadingPastTheTable)
{
    for (const Kernel_road& road : kernel_roads())
        for (std::uint32_t bits = 1; bits <= 16; ++bits) {
            const std::uint32_t mask = (1u << bits) - 1;
            Guarded_buffer<std::uint16_t> left(mask + 1), right(mask + 1);
            for (std::uint32_t p = 0; p <= mask; ++p) {
                left[p] = static_cast<std::uint16_t>(mask - p);
                right[p] = static_cast<std::uint16_t>(p);
            }
            // This gives two equal halves of at most 512 samples each, so there is no odd column.
            const std::uint32_t width = 2 * (mask + 1 < 512 ? mask + 1 : 512);
            Samples pixels;
            // Left-half pixels count down from the mask: with bits 2, mask 3 and width 8 they are
            // 3, 2, 1, 0, so the last entry is included.
            for (std::uint32_t i = 0; i < width; ++i)
                pixels.push_back(static_cast<std::uint16_t>(mask - i % (width / 2)));
            const Samples before = pixels;
            const std::uint16_t* luts[] = {left.data(), right.data()};
            apply_tap_luts(pixels.data(), Geometry{width, 1}, luts, mask, road.features);
            for (std::uint32_t i = 0; i < width / 2; ++i) {
                // The left table reverses an index and the right one is the identity, so
                // right-half samples must stay as they were.
                ASSERT_EQ(pixels[i], mask - before[i]) << road.name << " bits " << bits;
                ASSERT_EQ(pixels[width / 2 + i], before[width / 2 + i]) << road.name << " bits " << bits;
            }
        }
}

}  // namespace
