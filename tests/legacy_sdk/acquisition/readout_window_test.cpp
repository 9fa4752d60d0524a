// Where a region of interest lies in a 4-tap camera's image: the region and its
// mirror about the sensor's middle, or the band about the middle when they meet.
#include <gtest/gtest.h>

#include "camera_control/readout_window.h"

namespace {

struct Window_case {
    const char* name;
    std::uint32_t sensor_height, y0, y1, bin, image_lines;
    oru::Line_window expected;
};

TEST(QuadTapLines, TheRegionIsFoundInItsFoldedImage)
{
    const Window_case cases[] = {
        {"whole sensor", 1024, 0, 1024, 1, 1024, {0, 1024}},
        {"whole sensor, binned", 1024, 0, 1024, 2, 512, {0, 512}},
        {"wholly above", 1024, 100, 300, 1, 400, {0, 200}},
        {"wholly above, ending at the middle", 48, 16, 24, 1, 16, {0, 8}},
        {"wholly below", 48, 30, 40, 1, 20, {10, 20}},
        {"wholly below, starting at the middle", 48, 24, 30, 1, 12, {6, 12}},
        {"wholly below, binned", 48, 28, 36, 2, 8, {4, 8}},
        {"more above the middle", 48, 16, 28, 1, 16, {0, 12}},
        {"more below the middle", 48, 20, 40, 1, 32, {12, 32}},
        {"even about the middle", 48, 16, 32, 1, 16, {0, 16}},
        {"more above, binned", 48, 16, 28, 2, 8, {0, 6}},
        {"more below, binned", 48, 18, 40, 2, 16, {5, 16}},
        // A camera that sends fewer lines than the region needs: the window stays in its image.
        {"more above, fewer lines than the region", 48, 10, 30, 1, 8, {0, 8}},
        {"more below, fewer lines than the offset", 48, 22, 46, 1, 1, {1, 1}},
        {"region end past 32 bits", 48, 0xFFFFFFF0u, 0x10, 1, 64, {32, 64}},
    };
    for (const Window_case& c : cases)
        EXPECT_EQ(oru::quad_tap_lines(c.sensor_height, c.y0, c.y1, c.bin, c.image_lines), c.expected) << c.name;
}

}  // namespace
