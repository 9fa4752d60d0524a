/*
 * Checks how a requested window becomes a sub-image plan, and how a planned region is then cut
 * out. readout_window_plan takes two corners, with the far ones exclusive. ethernet_window_plan
 * takes an origin plus a width and height. Each gives a result flag and an optional region, and
 * where the window covers the image the plan succeeds with no region. cut_region moves a region's
 * rows, read with the image width as stride, to the front of the same buffer.
 */
#include "legacy_sdk/post_processing/sub_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using post_processing::cut_region;
using post_processing::ethernet_window_plan;
using post_processing::Geometry;
using post_processing::readout_window_plan;
using post_processing::Region;
using post_processing::Sub_image_plan;

struct Plan_case {
    const char* name;
    // These hold corners for readout plans, and an origin, width and height for ethernet plans.
    std::int32_t x0, y0, x1, y1;
    bool result;
    std::optional<Region> region;
};

const Geometry vga{640, 480};

TEST(SubImage, ReadoutWindowPlans)
{
    // Far corners are exclusive: (10, 20) to (110, 70) is 100 x 50. A window starting inside the
    // image and running past its right or bottom edge fails. Columns beyond the width from 0 are
    // clamped, and inverted sides count as the whole image.
    const Plan_case cases[] = {
        {"window equal to the image", 0, 0, 640, 480, true, std::nullopt},
        {"window larger than the image", 0, 0, 700, 500, true, std::nullopt},
        {"100 x 50 at (10, 20)", 10, 20, 110, 70, true, Region{10, 20, 100, 50}},
        {"rows only", 0, 100, 640, 200, true, Region{0, 100, 640, 100}},
        {"columns only", 8, 0, 72, 480, true, Region{8, 0, 64, 480}},
        {"rows cut, columns wider than the image keep the image's width", 0, 10, 900, 20, true,
         Region{0, 10, 640, 10}},
        {"window past the right edge", 600, 0, 700, 100, false, std::nullopt},
        {"window past the bottom edge", 0, 470, 100, 490, false, std::nullopt},
        {"negative origin", -4, 0, 60, 100, false, std::nullopt},
        {"inverted sides count as at least the image", 10, 20, 5, 2, true, std::nullopt},
    };
    for (const Plan_case& c : cases) {
        const Sub_image_plan plan = readout_window_plan(vga, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(plan.result, c.result) << c.name;
        EXPECT_EQ(plan.region, c.region) << c.name;
    }
}

TEST(SubImage, EthernetWindowPlans)
{
    // Unlike readout, a full-width window gives no plan. An origin plus size past an edge fails
    // too: 400 + 81 = 481 rows exceeds 480.
    const Plan_case cases[] = {
        {"already that wide", 0, 0, 640, 100, false, std::nullopt},
        {"100 x 50 at (10, 20)", 10, 20, 100, 50, true, Region{10, 20, 100, 50}},
        {"full height, narrower", 0, 0, 320, 480, true, Region{0, 0, 320, 480}},
        {"past the right edge", 600, 0, 100, 10, false, std::nullopt},
        {"past the bottom edge", 0, 400, 100, 81, false, std::nullopt},
        {"wider than the image", 0, 0, 700, 10, false, std::nullopt},
        {"no width", 0, 0, 0, 10, false, std::nullopt},
        {"negative origin", 0, -1, 10, 10, false, std::nullopt},
    };
    for (const Plan_case& c : cases) {
        const Sub_image_plan plan = ethernet_window_plan(vga, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(plan.result, c.result) << c.name;
        EXPECT_EQ(plan.region, c.region) << c.name;
    }
}

// Sample at (row, column) of the original image.
std::uint16_t tag(std::uint32_t row, std::uint32_t column)
{
    // The largest tag here is 47 x 1000 + 63 = 47063, inside 16 bits, so every sample of the 64 x
    // 48 image is distinct.
    return static_cast<std::uint16_t>(row * 1000 + column);
}

std::vector<std::uint16_t> tagged(Geometry image)
{
    std::vector<std::uint16_t> pixels;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            pixels.push_back(tag(y, x));
    return pixels;
}

TEST(SubImage, CutRegionsArePackedAtTheStartOfTheBuffer)
{
    const Geometry image{64, 48};
    // These are a middle block, a full-width band, both corner pixels, and a strip touching the
    // right edge at 3 + 61 = 64.
    const Region regions[] = {{10, 20, 30, 15}, {0, 5, 64, 30}, {0, 0, 1, 1}, {63, 47, 1, 1}, {3, 0, 61, 48}};
    for (const Region& region : regions) {
        std::vector<std::uint16_t> pixels = tagged(image);
        cut_region(pixels.data(), image.width, region);
        // Only the first width x height samples are checked; the samples after them are not.
        for (std::uint32_t r = 0; r < region.height; ++r)
            for (std::uint32_t c = 0; c < region.width; ++c)
                ASSERT_EQ(pixels[r * region.width + c], tag(region.y + r, region.x + c))
                    << region.x << "," << region.y << " " << region.width << "x" << region.height;
    }
}

}  // namespace
