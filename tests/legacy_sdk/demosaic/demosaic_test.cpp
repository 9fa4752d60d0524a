/*
 * Holds the interleaved form and every planar form to the pixel-by-pixel reference model: across
 * camera phases 1 to 4, both origin parities and sizes from 3 to 40, at hand-worked phase-1 sites,
 * for unknown phases that must clear the output and fail, for images under three pixels across,
 * and with mosaic and outputs ending at guard pages. every_form re-interleaves planar output, so
 * one expected vector serves every form.
 */
#include "legacy_sdk/demosaic/demosaic.h"

#include "tests/legacy_sdk/demosaic/demosaic_forms.h"
#include "tests/legacy_sdk/demosaic/reference_model.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/kernel_roads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class DemosaicPhase : public testing::TestWithParam<int> {};

// Full 16-bit samples, so sums that would wrap 16-bit lanes are covered too.
TEST_P(DemosaicPhase, EveryFormMatchesTheReferenceForEveryOriginParityAndSize3To40)
{
    const int phase = GetParam();
    // Origins 0 and 3 cover both column parities, 0 and 1 both row parities.
    for (int origin_y : {0, 1})
        for (int origin_x : {0, 3})
            for (int height = 3; height <= 40; ++height)
                for (int width = 3; width <= 40; ++width) {
                    // Seed width × 41 + height differs for each size because height stays below
                    // 41; 3×3 gets seed 126.
                    const reference::Image image =
                        random_image(width, height, phase, origin_x, origin_y, static_cast<unsigned>(width * 41 + height));
                    const Samples expected = reference::demosaic(image);
                    for (const Form& form : every_form(image)) {
                        ASSERT_TRUE(form.answer) << form.name;
                        ASSERT_EQ(form.colour, expected) << form.name << " phase " << phase << " origin " << origin_x
                                                         << "," << origin_y << " size " << width << "x" << height;
                    }
                }
}

INSTANTIATE_TEST_SUITE_P(CameraPhases, DemosaicPhase, testing::Values(1, 2, 3, 4));

// Pixel (row, column) of a 4 x 4 mosaic whose samples are 10 x row + column + 1, squared.
struct Pixel_case {
    const char* name;
    int row, column;
    std::uint16_t blue, green, red;
};

TEST(Demosaic, Phase1CornerBorderAndInteriorSites)
{
    reference::Image image{{}, 4, 4, 1, 0, 0};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // Sample = v², e.g. (1,1) has v = 12 and sample 144; the largest, at (3,3), is 34² =
            // 1156.
            const int v = 10 * row + column + 1;
            image.samples.push_back(static_cast<std::uint16_t>(v * v));
        }
    auto at = [&](int row, int column) { return image.samples[static_cast<std::size_t>(row * 4 + column)]; };
    // In phase 1, (0,0) is red and (1,1) blue. Corner (0,0): green is (at(0,1) + at(1,0)) >> 1 =
    // (4 + 121) >> 1 = 62, and blue is its one diagonal, at(1,1) = 144. The left-border red site
    // divides its three green neighbours by 3, not by a shift.
    const Pixel_case cases[] = {
        {"(1,1) blue site: red from the diagonals", 1, 1, at(1, 1),
         static_cast<std::uint16_t>((at(0, 1) + at(2, 1) + at(1, 0) + at(1, 2)) >> 2),
         static_cast<std::uint16_t>((at(0, 0) + at(0, 2) + at(2, 0) + at(2, 2)) >> 2)},
        {"(0,0) corner red site", 0, 0, at(1, 1), static_cast<std::uint16_t>((at(0, 1) + at(1, 0)) >> 1), at(0, 0)},
        {"(2,0) left-border red site: green over three", 2, 0, static_cast<std::uint16_t>((at(1, 1) + at(3, 1)) >> 1),
         static_cast<std::uint16_t>((at(1, 0) + at(3, 0) + at(2, 1)) / 3), at(2, 0)},
        {"(0,1) top-border green: blue from the one pixel below", 0, 1, at(1, 1), at(0, 1),
         static_cast<std::uint16_t>((at(0, 0) + at(0, 2)) >> 1)},
    };
    for (const Form& form : every_form(image))
        for (const Pixel_case& c : cases) {
            // Interleaved index of the pixel; its elements follow at +0 blue, +1 green, +2 red.
            const std::size_t at3 = static_cast<std::size_t>(3 * (c.row * 4 + c.column));
            EXPECT_EQ(form.colour[at3], c.blue) << form.name << " " << c.name;
            EXPECT_EQ(form.colour[at3 + 1], c.green) << form.name << " " << c.name;
            EXPECT_EQ(form.colour[at3 + 2], c.red) << form.name << " " << c.name;
        }
}

TEST(Demosaic, AnUnknownCameraPhaseClearsTheOutputAndFails)
{
    for (int phase : {0, 5, -2}) {
        // The image is built with a valid phase and only then given the bad one, so every phase
        // tried sees the same samples.
        reference::Image image = random_image(9, 7, 1, 0, 0, 3);
        image.camera_phase = phase;
        for (const Form& form : every_form(image)) {
            EXPECT_FALSE(form.answer) << form.name << " phase " << phase;
            // Every element must be rewritten to 0 over the 0xDEAD prefill, so a form that fails
            // without clearing its output shows here.
            EXPECT_EQ(form.colour, Samples(form.colour.size(), 0)) << form.name << " phase " << phase;
        }
    }
}

// Below 3 rows or columns every pixel is a border pixel.
TEST(Demosaic, ImagesOfOneOrTwoRowsOrColumnsFollowTheBorderRule)
{
    // Sizes 1 to 4 each way, skipping those with both at least 3, leaves the one- and two-wide or
    // tall images.
    for (int height = 1; height <= 4; ++height)
        for (int width = 1; width <= 4; ++width) {
            if (width >= 3 && height >= 3)
                continue;
            // Phase 2 with origin (1, 0), so the border rule is also checked away from the zero
            // origin.
            const reference::Image image = random_image(width, height, 2, 1, 0, 11);
            const Samples expected = reference::demosaic(image);
            for (const Form& form : every_form(image)) {
                EXPECT_TRUE(form.answer);
                EXPECT_EQ(form.colour, expected) << form.name << " " << width << "x" << height;
            }
        }
}

// The mosaic and every output end at a guard page; the vector road must finish
// each row by the scalar rule rather than touch anything past it.
TEST(Demosaic, NoFormReadsOrWritesPastItsBuffers)
{
    // Widths 3 to 70 let the part of each row left after the vector road's full steps take many
    // lengths.
    for (int width = 3; width <= 70; ++width)
        for (int height : {3, 4, 5}) {
            const reference::Image image = random_image(width, height, 3, 0, 1, static_cast<unsigned>(width));
            const std::size_t pixels = image.samples.size();
            // The mosaic is copied into a guarded buffer so a read past its last sample hits the
            // guard page.
            Guarded_buffer<std::uint16_t> samples(pixels);
            std::copy(image.samples.begin(), image.samples.end(), samples.data());
            const demosaic::Mosaic mosaic = mosaic_of(image, samples.data());
            const Samples expected = reference::demosaic(image);

            Guarded_buffer<std::uint16_t> colour(3 * pixels);
            ASSERT_TRUE(demosaic::demosaic_interleaved(mosaic, colour.data()));
            ASSERT_EQ(Samples(colour.data(), colour.data() + 3 * pixels), expected) << width << "x" << height;

            for (const Kernel_road& road : kernel_roads()) {
                Guarded_buffer<std::uint16_t> blue(pixels), green(pixels), red(pixels);
                // Each road writes three separately guarded planes, checked element by element
                // against the interleaved reference.
                ASSERT_TRUE(demosaic::demosaic_planar(mosaic, demosaic::Planes{{blue.data(), green.data(), red.data()}},
                                                      road.features));
                for (std::size_t i = 0; i < pixels; ++i) {
                    ASSERT_EQ(blue[i], expected[3 * i]) << road.name << " " << width << "x" << height;
                    ASSERT_EQ(green[i], expected[3 * i + 1]) << road.name << " " << width << "x" << height;
                    ASSERT_EQ(red[i], expected[3 * i + 2]) << road.name << " " << width << "x" << height;
                }
            }
        }
}

}  // namespace
