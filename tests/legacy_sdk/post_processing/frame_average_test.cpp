#include "legacy_sdk/post_processing/frame_average.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using post_processing::Frame_average;
using post_processing::Geometry;
using Samples = std::vector<std::uint16_t>;

const Geometry pair_image{2, 1};

Samples averaged(Frame_average& average, Samples image, Geometry geometry = pair_image)
{
    average.add(image.data(), geometry);
    return image;
}

TEST(FrameAverage, ADepthOf3GivesTheFirstImageThenTheMeanOfTwoThenOfTheLastThree)
{
    Frame_average average;
    ASSERT_TRUE(average.make_ring(3, 2));
    EXPECT_EQ(averaged(average, {10, 65535}), (Samples{10, 65535}));
    EXPECT_EQ(averaged(average, {13, 65534}), (Samples{11, 65534}));
    EXPECT_EQ(averaged(average, {20, 65535}), (Samples{14, 65534}));
    EXPECT_EQ(average.count(), 3u);
    EXPECT_EQ(averaged(average, {30, 0}), (Samples{21, 43689}));
    EXPECT_EQ(average.index(), 1u);
}

TEST(FrameAverage, WithoutARingImagesStayAsTheyAre)
{
    Frame_average average;
    EXPECT_EQ(averaged(average, {10, 20}), (Samples{10, 20}));
    ASSERT_TRUE(average.make_ring(2, 2));
    average.release();
    EXPECT_EQ(averaged(average, {10, 20}), (Samples{10, 20}));
    EXPECT_FALSE(average.has_ring());
}

TEST(FrameAverage, RefusesADepthOfZeroOrBeyondTheDeepestRing)
{
    Frame_average average;
    EXPECT_FALSE(average.make_ring(0, 2));
    EXPECT_FALSE(average.make_ring(Frame_average::max_depth + 1, 1));
    EXPECT_FALSE(average.has_ring());
}

TEST(FrameAverage, AChangedGeometryRestartsTheMean)
{
    Frame_average average;
    ASSERT_TRUE(average.make_ring(3, 4));
    averaged(average, {10, 10});
    averaged(average, {20, 20});
    EXPECT_EQ(averaged(average, {1, 2, 3, 4}, Geometry{4, 1}), (Samples{1, 2, 3, 4}));
    EXPECT_EQ(average.count(), 1u);
    EXPECT_EQ(averaged(average, {3, 4, 5, 6}, Geometry{4, 1}), (Samples{2, 3, 4, 5}));
    EXPECT_EQ(averaged(average, {5, 6, 7, 8}, Geometry{1, 4}), (Samples{5, 6, 7, 8}));
}

TEST(FrameAverage, AnImageLargerThanARingFrameIsLeftAloneAndNothingIsWrittenPastTheRing)
{
    Frame_average average;
    ASSERT_TRUE(average.make_ring(2, 2));
    averaged(average, {10, 10});
    EXPECT_EQ(averaged(average, {1, 2, 3}, Geometry{3, 1}), (Samples{1, 2, 3}));
    EXPECT_EQ(average.count(), 0u);
    EXPECT_EQ(averaged(average, {20, 20}), (Samples{20, 20}));
    EXPECT_EQ(averaged(average, {30, 31}), (Samples{25, 25}));
}

// Sums just below, at and just above every multiple of the frame count, for
// every count a few frames deep, and sums near the largest a deep ring makes.
TEST(FrameAverage, MeansAreExactlyTruncatedForEveryCount)
{
    for (std::uint32_t depth : {2u, 3u, 5u, 7u, 10u, 31u, 100u}) {
        Frame_average average;
        ASSERT_TRUE(average.make_ring(depth, 4));
        std::vector<std::uint32_t> sums(4, 0);
        for (std::uint32_t frame = 0; frame < depth; ++frame) {
            Samples image{static_cast<std::uint16_t>(frame % 3), 65535, static_cast<std::uint16_t>(frame * 7 % 65536),
                          static_cast<std::uint16_t>(65535 - frame)};
            for (std::size_t i = 0; i < 4; ++i)
                sums[i] += image[i];
            average.add(image.data(), Geometry{4, 1});
            for (std::size_t i = 0; i < 4; ++i)
                ASSERT_EQ(image[i], sums[i] / (frame + 1)) << "depth " << depth << " frame " << frame << " sample " << i;
        }
    }
}

}  // namespace
