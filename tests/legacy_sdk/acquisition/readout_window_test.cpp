// Where a region of interest lies in a 4-tap camera's image.
#include <gtest/gtest.h>

#include "camera_control/readout_window.h"

namespace {

struct Window_case {
    const char* name;
    std::uint32_t sensor_height, y0, y1, bin, image_lines;
    oru::Line_window expected;
};

TEST(QuadTapLines, TheRegionIsFoundInTheBandAboutTheMiddle)
{
    const Window_case cases[] = {
        {"whole sensor", 1024, 0, 1024, 1, 1024, {0, 1024}},
        {"more above the middle", 48, 16, 28, 1, 16, {0, 12}},
        {"more below the middle", 48, 20, 40, 1, 32, {12, 32}},
        {"even about the middle", 48, 16, 32, 1, 16, {0, 16}},
        {"wholly above", 48, 4, 20, 1, 40, {0, 16}},
        {"wholly below", 48, 30, 40, 1, 32, {22, 32}},
        {"binned lines", 48, 16, 28, 2, 8, {0, 6}},
    };
    for (const Window_case& c : cases)
        EXPECT_EQ(oru::quad_tap_lines(c.sensor_height, c.y0, c.y1, c.bin, c.image_lines), c.expected) << c.name;
}

}  // namespace
