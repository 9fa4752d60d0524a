/*
 * Exercises a running mean over a ring of recent frames, which add() writes back into the caller's
 * image. make_ring(depth, samples) must succeed first; before it, or after release(), images pass
 * through untouched. Each mean is the truncated integer average of the last images, up to depth of
 * them. count() gives how many images are held and index() gives the slot for the next one. A new
 * geometry, or an image bigger than a ring frame, restarts the mean.
 */
#include "legacy_sdk/post_processing/frame_average.h"

#include "tests/support/kernel_roads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using post_processing::Frame_average;
using post_processing::Geometry;
using Samples = std::vector<std::uint16_t>;

const Geometry pair_image{2, 1};

// The image is taken by value so add() can overwrite this copy with the mean, which is returned
// for comparison.
Samples averaged(Frame_average& average, Samples image, Geometry geometry = pair_image)
{
    average.add(image.data(), geometry, platform::cpu_features());
    return image;
}

TEST(FrameAverage, ADepthOf3GivesTheFirstImageThenTheMeanOfTwoThenOfTheLastThree)
{
    Frame_average average;
    ASSERT_TRUE(average.make_ring(3, 2));
    EXPECT_EQ(averaged(average, {10, 65535}), (Samples{10, 65535}));
    // Means truncate: (10 + 13) / 2 = 11.5 gives 11, and 65535 + 65534 shows that sums must be
    // kept wider than 16 bits.
    EXPECT_EQ(averaged(average, {13, 65534}), (Samples{11, 65534}));
    EXPECT_EQ(averaged(average, {20, 65535}), (Samples{14, 65534}));
    EXPECT_EQ(average.count(), 3u);
    // The full ring drops the first image: (13 + 20 + 30) / 3 = 21, and (65534 + 65535 + 0) / 3 =
    // 43689.67 gives 43689. Four adds into three slots leave index() at 1.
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
    // Four samples fit the ring frame, but the geometry differs from 2 x 1, so the mean restarts;
    // the 1 x 4 image below restarts it again despite having the same size.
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
    // Three samples exceed the frame of two, so the image comes back unchanged and the held images
    // are dropped; {20, 20} then starts afresh.
    EXPECT_EQ(averaged(average, {1, 2, 3}, Geometry{3, 1}), (Samples{1, 2, 3}));
    EXPECT_EQ(average.count(), 0u);
    EXPECT_EQ(averaged(average, {20, 20}), (Samples{20, 20}));
    EXPECT_EQ(averaged(average, {30, 31}), (Samples{25, 25}));
}

// Random full-range samples over a few vector steps and a tail, through rings
// of several depths past their first wrap, against sums kept apart.
TEST(FrameAverage, MeansAreExactlyTruncatedOnEveryRoad)
{
    constexpr std::size_t samples = 37;
    for (const Kernel_road& road : kernel_roads())
        for (std::uint32_t depth : {2u, 3u, 5u, 7u, 31u, 100u}) {
            Frame_average average;
            ASSERT_TRUE(average.make_ring(depth, samples));
            std::mt19937 random(depth);
            std::vector<Samples> held;
            for (std::uint32_t frame = 0; frame < depth + 3; ++frame) {
                Samples image(samples);
                // Every fourth frame sits at 65533 to 65535 to push sums near their top, and 100 x
                // 65535 = 6553500 still fits in 32 bits.
                for (auto& s : image)
                    s = static_cast<std::uint16_t>(frame % 4 == 0 ? 65535 - random() % 3 : random());
                held.push_back(image);
                if (held.size() > depth)
                    held.erase(held.begin());
                average.add(image.data(), Geometry{samples, 1}, road.features);
                for (std::size_t i = 0; i < samples; ++i) {
                    std::uint32_t sum = 0;
                    for (const Samples& h : held)
                        sum += h[i];
                    ASSERT_EQ(image[i], sum / held.size())
                        << road.name << " depth " << depth << " frame " << frame << " sample " << i;
                }
            }
        }
}

}  // namespace
