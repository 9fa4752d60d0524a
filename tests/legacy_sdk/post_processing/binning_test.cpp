/*
 * Checks post_processing::bin, which sums a-row by b-column blocks of 16-bit samples in place,
 * packs the binned image at the front, zeroes the rest and returns the new geometry, or nullopt
 * when it refuses the factors. two_pass_binning is the reference: it sums rows, clamps, then sums
 * columns and clamps again. Random images go through every road from kernel_roads(), each with its
 * own CPU features, and must match the reference exactly. The other tests cover factors of one or
 * less, refused factors, clamping and a dropped tail.
 */
#include "legacy_sdk/post_processing/binning.h"

#include "tests/support/guarded_buffer.h"
#include "tests/support/kernel_roads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace {

using post_processing::bin;
using post_processing::Geometry;
using Samples = std::vector<std::uint16_t>;

// The two passes one after the other, into a fresh buffer.
Samples two_pass_binning(const Samples& in, Geometry image, std::uint32_t a, std::uint32_t b, std::uint32_t max)
{
    // Division rounds down, so columns past the last full group are dropped: 10 wide by 3 gives 3,
    // and sample 10 is never read.
    const std::uint32_t width = image.width / b;
    const std::uint32_t height = image.height / a;
    // Horizontal sums are kept in 32 bits, so up to 128 samples of 65535 fit before clamping.
    std::vector<std::uint32_t> rows(std::size_t{width} * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t j = 0; j < width; ++j) {
            std::uint32_t sum = 0;
            for (std::uint32_t k = 0; k < b; ++k)
                sum += in[y * image.width + j * b + k];
            // A pass of factor 1 copies samples without clamping, so a random 16-bit sample above
            // 4095 survives a 12-bit run unbinned in that direction.
            rows[y * width + j] = b > 1 ? std::min(sum, max) : sum;
        }
    // Sized to the whole image and zero-filled, so every sample past the binned area is expected
    // to be zero.
    Samples out(image.samples(), 0);
    for (std::uint32_t i = 0; i < height; ++i)
        for (std::uint32_t c = 0; c < width; ++c) {
            std::uint32_t sum = 0;
            for (std::uint32_t k = 0; k < a; ++k)
                sum += rows[(i * a + k) * width + c];
            out[i * width + c] = static_cast<std::uint16_t>(a > 1 ? std::min(sum, max) : sum);
        }
    return out;
}

TEST(Binning, FactorsOfOneOrLessLeaveTheImage)
{
    // Zero, one and negative factors all return the geometry unchanged and leave the samples
    // alone.
    for (std::int32_t factor : {0, 1, -3}) {
        Samples pixels{1, 2, 3, 4};
        EXPECT_EQ(bin(pixels.data(), Geometry{2, 2}, factor, factor, 12, platform::cpu_features()), (Geometry{2, 2})) << factor;
        EXPECT_EQ(pixels, (Samples{1, 2, 3, 4}));
    }
}

TEST(Binning, RefusesFactorsAbove128OrAboveTheImagesSide)
{
    const Geometry image{200, 200};
    const std::pair<std::int32_t, std::int32_t> refused[] = {{129, 1}, {1, 129}, {201, 1}, {1, 201}};
    // Factor 3 is below 128 but larger than a side of the 2×2 image, so it is refused too.
    const std::pair<std::int32_t, std::int32_t> refused_small[] = {{3, 1}, {1, 3}};
    for (auto [a, b] : refused) {
        Samples pixels(image.samples(), 9);
        EXPECT_EQ(bin(pixels.data(), image, a, b, 12, platform::cpu_features()), std::nullopt) << a << "x" << b;
        // A refused call must not touch the samples.
        EXPECT_EQ(pixels, Samples(image.samples(), 9));
    }
    for (auto [a, b] : refused_small) {
        Samples pixels(4, 9);
        EXPECT_EQ(bin(pixels.data(), Geometry{2, 2}, a, b, 12, platform::cpu_features()), std::nullopt) << a << "x" << b;
    }
}

TEST(Binning, SumsClampToTheBitDepth)
{
    for (const Kernel_road& road : kernel_roads()) {
        Samples pixels(4, 4000);
        EXPECT_EQ(bin(pixels.data(), Geometry{2, 2}, 2, 2, 12, road.features), (Geometry{1, 1}));
        // Each pass clamps: 4000+4000 becomes 4095, then 4095+4095 becomes 4095 again.
        EXPECT_EQ(pixels, (Samples{4095, 0, 0, 0})) << road.name;
    }
}

TEST(Binning, HorizontalBy3Of10SamplesKeepsThreeAndDropsTheTenth)
{
    for (const Kernel_road& road : kernel_roads()) {
        Samples pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        EXPECT_EQ(bin(pixels.data(), Geometry{10, 1}, 1, 3, 16, road.features), (Geometry{3, 1}));
        // 1+2+3=6, 4+5+6=15, 7+8+9=24; the tenth sample is dropped and the rest is zeroed.
        EXPECT_EQ(pixels, (Samples{6, 15, 24, 0, 0, 0, 0, 0, 0, 0})) << road.name;
    }
}

// Full-range samples, so 12-bit clamping bites; widths cover vector steps and
// tails, and the image ends at a guard page.
TEST(Binning, EveryFactorPairMatchesTwoSeparatePassesAndZeroesTheRest)
{
    // A fixed seed makes a failing case repeat on every run.
    std::mt19937 random(5);
    for (const Kernel_road& road : kernel_roads())
        for (const Geometry image : {Geometry{37, 23}, Geometry{133, 9}})
            for (std::uint32_t bits : {12u, 16u})
                for (std::uint32_t a = 1; a <= 7; ++a)
                    for (std::uint32_t b = 1; b <= 7; ++b) {
                        // 1×1 is skipped, since it leaves the image unchanged.
                        if (a == 1 && b == 1)
                            continue;
                        Samples original(image.samples());
                        for (auto& s : original)
                            s = static_cast<std::uint16_t>(random());
                        Guarded_buffer<std::uint16_t> pixels(image.samples());
                        std::copy(original.begin(), original.end(), pixels.data());
                        EXPECT_EQ(bin(pixels.data(), image, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
                                      bits, road.features),
                                  (Geometry{image.width / b, image.height / a}));
                        // ASSERT stops at the first mismatch, so one wrong road does not flood the
                        // output.
                        ASSERT_EQ(Samples(pixels.data(), pixels.data() + image.samples()),
                                  two_pass_binning(original, image, a, b, (1u << bits) - 1))
                            << road.name << " " << image.width << "x" << image.height << " by " << a << "x" << b
                            << " at " << bits << " bits";
                    }
}

TEST(Binning, WideRowsAndTheLargestFactorAgreeWithTwoPasses)
{
    // With factor 128, 2000 columns give 15 output columns and 256 rows give 2 output rows.
    const Geometry image{2000, 256};
    Samples original(image.samples());
    std::mt19937 random(8);
    for (auto& s : original)
        s = static_cast<std::uint16_t>(random());
    for (const Kernel_road& road : kernel_roads())
        for (std::int32_t factor : {2, 4, 128}) {
            Samples pixels = original;
            // The optional is true only when bin accepted the factors.
            ASSERT_TRUE(bin(pixels.data(), image, factor, factor, 16, road.features));
            const auto f = static_cast<std::uint32_t>(factor);
            EXPECT_EQ(pixels, two_pass_binning(original, image, f, f, 0xFFFF)) << road.name << " " << factor;
        }
}

}  // namespace
