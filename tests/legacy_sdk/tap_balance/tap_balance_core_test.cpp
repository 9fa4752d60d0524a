// TapBalance without a camera: its flags, bit depth, gain and how images go
// through tables loaded from master files.
#include "legacy_sdk/tap_balance/tap_balance.h"
#include "tests/legacy_sdk/tap_balance/reference_translation.h"
#include "tests/legacy_sdk/tap_balance/scratch_files.h"
#include "tests/legacy_sdk/tap_balance/table_maker.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using tap_balance::TAP_BALANCE_SELECT_20MHZ;
using tap_balance::TAP_BALANCE_SELECT_40MHZ;

// This fixture has scratch app data for master files and a TapBalance that is never given a camera
// or text protocol.
class Tap_balance_core : public ::testing::Test {
protected:
    // Loads a table through a master file of the selection's name.
    bool load_master(int selection, const tap_balance::TapBalanceTable& table)
    {
        // The first line is "rows taps", for example "6 2" for a 6-row, 2-tap table.
        std::string text = std::to_string(table.num_rows) + " " + std::to_string(table.num_taps) + "\n";
        for (int row = 0; row < table.num_rows; ++row) {
            char line[128];
            // %.9g gives nine significant digits, which is enough for a float to read back as the
            // same float.
            std::snprintf(line, sizeof line, "%.9g", table.mV[row]);
            text += line;
            // Every row always gets four gain columns, and taps beyond num_taps are written as 0.
            // A 2-tap row therefore reads "mV g0 g1 0 0", five values in all.
            for (int tap = 0; tap < 4; ++tap) {
                std::snprintf(line, sizeof line, " %.9g", tap < table.num_taps ? table.gain[tap][row] : 0.0f);
                text += line;
            }
            text += "\n";
        }
        // Only the path reaches LoadDataFromMasterFile, so the file name's rate is what picks the
        // selection the table loads into.
        const std::string path = platform::join_path(
            scratch.root(), selection == TAP_BALANCE_SELECT_20MHZ ? "CameraTable_20MHz.txt" : "CameraTable_40MHz.txt");
        write_file(path, text);
        return tap_balance.LoadDataFromMasterFile(path.c_str());
    }

    Scratch_app_data scratch;
    oru::TapBalance tap_balance{"camera 0"};
};

TEST_F(Tap_balance_core, StartsEnabledAndValid)
{
    // A fresh object is enabled and reports no data fault before anything is loaded.
    EXPECT_TRUE(tap_balance.IsEnabled());
    EXPECT_FALSE(tap_balance.GetDataFault());
    EXPECT_TRUE(tap_balance.Enable(false));
    EXPECT_FALSE(tap_balance.IsEnabled());
    EXPECT_TRUE(tap_balance.Enable(true));
    EXPECT_TRUE(tap_balance.IsEnabled());
}

TEST_F(Tap_balance_core, BitDepthsOutsideOneToSixteenAreRefused)
{
    // The accepted range is 1 to 16 bits; 0, negative values and anything above 16 are refused.
    for (int bits : {0, -1, 17, 32})
        EXPECT_FALSE(tap_balance.SetBitsPerPixel(bits)) << bits;
    for (int bits : {1, 12, 16})
        EXPECT_TRUE(tap_balance.SetBitsPerPixel(bits)) << bits;
}

TEST_F(Tap_balance_core, ADisabledBalanceLeavesImagesAsTheyAre)
{
    tap_balance.Enable(false);
    std::uint16_t pixels[4] = {1, 2, 3, 4};
    // With balancing disabled, TranslatePixels succeeds even though no table was ever loaded, and
    // every pixel keeps its value.
    EXPECT_TRUE(tap_balance.TranslatePixels(2, 2, 2, TAP_BALANCE_SELECT_20MHZ, pixels));
    EXPECT_EQ(pixels[3], 4);
}

// A table is refused when it is missing, when its LUTs do not fit the bit
// depth (none was set), or when its taps do not fit the image's layout.
TEST_F(Tap_balance_core, ImagesTheTablesDoNotFitAreRefused)
{
    std::uint16_t pixels[4] = {1, 2, 3, 4};
    // No table is loaded yet, so the call is refused.
    EXPECT_FALSE(tap_balance.TranslatePixels(2, 2, 2, TAP_BALANCE_SELECT_20MHZ, pixels));
    ASSERT_TRUE(load_master(TAP_BALANCE_SELECT_20MHZ, table_of(ascending_levels, {{1.0f, 0.0f}, {0.5f, 0.0f}})));
    // A table is loaded, but no bit depth is set, so its LUTs cannot fit and the image is still
    // refused.
    EXPECT_FALSE(tap_balance.TranslatePixels(2, 2, 2, TAP_BALANCE_SELECT_20MHZ, pixels));
    ASSERT_TRUE(tap_balance.SetBitsPerPixel(12));
    // A 4-tap layout is refused against a 2-tap table.
    EXPECT_FALSE(tap_balance.TranslatePixels(2, 2, 4, TAP_BALANCE_SELECT_20MHZ, pixels));
    // Nothing was loaded for 40 MHz.
    EXPECT_FALSE(tap_balance.TranslatePixels(2, 2, 2, TAP_BALANCE_SELECT_40MHZ, pixels));
    // Selection 2 is neither of the two rates.
    EXPECT_FALSE(tap_balance.TranslatePixels(2, 2, 2, 2, pixels));
    EXPECT_FALSE(tap_balance.TranslatePixels(2, 2, 2, TAP_BALANCE_SELECT_20MHZ, nullptr));
    // None of the refused calls touched the pixels.
    EXPECT_EQ(pixels[3], 4);
    EXPECT_TRUE(tap_balance.TranslatePixels(2, 2, 2, TAP_BALANCE_SELECT_20MHZ, pixels));
    // The pixel at x = 1 is in the right half, which goes through tap 1. That tap's gain of 0.5
    // doubles the value, so 2 becomes 4.
    EXPECT_EQ(pixels[1], 4);
}

TEST_F(Tap_balance_core, TwoTapImagesOfOddWidthKeepTheirLastColumn)
{
    ASSERT_TRUE(tap_balance.SetBitsPerPixel(12));
    ASSERT_TRUE(load_master(TAP_BALANCE_SELECT_20MHZ, table_of(ascending_levels, {{1.0f, 0.0f}, {0.5f, 0.0f}})));
    std::uint16_t row[7] = {100, 101, 102, 100, 101, 102, 100};
    // With width 7, each half is 3 columns: columns 0 to 2 use tap 0, columns 3 to 5 use tap 1
    // (doubled), and column 6 is left unchanged.
    ASSERT_TRUE(tap_balance.TranslatePixels(7, 1, 2, TAP_BALANCE_SELECT_20MHZ, row));
    const std::uint16_t expected[7] = {100, 101, 102, 200, 202, 204, 100};
    EXPECT_TRUE(std::equal(std::begin(row), std::end(row), std::begin(expected)));
}

// A 4-tap image of 100 x 60 goes through four quadrants of 50 x 30; in one of
// odd sides the middle column and row stay as they were.
TEST_F(Tap_balance_core, FourTapImagesGoThroughTheirQuadrants)
{
    ASSERT_TRUE(tap_balance.SetBitsPerPixel(12));
    const auto four = table_of(ascending_levels, {{1.0f, 0.0f}, {0.5f, 0.0f}, {0.25f, 0.0f}, {2.0f, 0.0f}});
    ASSERT_TRUE(load_master(TAP_BALANCE_SELECT_40MHZ, four));
    // The gains 1, 0.5, 0.25 and 2 turn a level of 100 into 100, 200, 400 and 50, one value per
    // quadrant.
    EXPECT_TRUE(translates_like(tap_balance, TAP_BALANCE_SELECT_40MHZ, four, 4, 1.0f, 100, 60));
    // In a 7 x 5 image the quadrants are 3 x 2, so column 3 and row 2 must stay unchanged.
    EXPECT_TRUE(translates_like(tap_balance, TAP_BALANCE_SELECT_40MHZ, four, 4, 1.0f, 7, 5));
    std::vector<std::uint16_t> image(100 * 60, 100);
    ASSERT_TRUE(tap_balance.TranslatePixels(100, 60, 4, TAP_BALANCE_SELECT_40MHZ, image.data()));
    EXPECT_EQ(std::count(image.begin(), image.end(), 100), 50 * 30);
    EXPECT_EQ(std::count(image.begin(), image.end(), 200), 50 * 30);
    EXPECT_EQ(std::count(image.begin(), image.end(), 400), 50 * 30);
    EXPECT_EQ(std::count(image.begin(), image.end(), 50), 50 * 30);
    // The bottom-right pixel is 400, so tap 2 (gain 0.25) covers the bottom-right quadrant.
    EXPECT_EQ(image[59 * 100 + 99], 400);
    // The bottom-left pixel is 50, so tap 3 (gain 2) covers the bottom-left quadrant.
    EXPECT_EQ(image[59 * 100], 50);
}

TEST_F(Tap_balance_core, BothLayoutsFollowTheTablesAtEveryGain)
{
    ASSERT_TRUE(tap_balance.SetBitsPerPixel(12));
    // Nonzero per_mV slopes make the gain change from row to row, so translation must follow the
    // table between its levels and not just at one row.
    const auto two = table_of(ascending_levels, {{1.0f, 1.0f / 8192}, {0.875f, -1.0f / 16384}});
    const auto four = table_of(ascending_levels, {{1.0625f, 0.0f}, {0.9375f, 1.0f / 8192}, {1.125f, -1.0f / 8192},
                                                  {0.96875f, 1.0f / 65536}});
    ASSERT_TRUE(load_master(TAP_BALANCE_SELECT_20MHZ, two));
    ASSERT_TRUE(load_master(TAP_BALANCE_SELECT_40MHZ, four));
    EXPECT_TRUE(translates_like(tap_balance, TAP_BALANCE_SELECT_20MHZ, two, 2));
    EXPECT_TRUE(translates_like(tap_balance, TAP_BALANCE_SELECT_40MHZ, four, 4));
    ASSERT_TRUE(tap_balance.SetGain(60.0f));
    // Setting the same gain a second time still succeeds.
    ASSERT_TRUE(tap_balance.SetGain(60.0f));
    EXPECT_TRUE(translates_like(tap_balance, TAP_BALANCE_SELECT_20MHZ, two, 2, 60.0f));
    EXPECT_TRUE(translates_like(tap_balance, TAP_BALANCE_SELECT_40MHZ, four, 4, 60.0f));
}

TEST_F(Tap_balance_core, ANewBitDepthRecalculatesTheLuts)
{
    ASSERT_TRUE(tap_balance.SetBitsPerPixel(12));
    ASSERT_TRUE(load_master(TAP_BALANCE_SELECT_20MHZ, table_of(ascending_levels, {{1.0f, 0.0f}, {0.5f, 0.0f}})));
    // The table is already loaded, and raising the depth rebuilds its LUTs for 14 bits.
    ASSERT_TRUE(tap_balance.SetBitsPerPixel(14));
    std::uint16_t row[2] = {5000, 5000};
    ASSERT_TRUE(tap_balance.TranslatePixels(2, 1, 2, TAP_BALANCE_SELECT_20MHZ, row));
    EXPECT_EQ(row[0], 5000);
    // 5000 lies beyond the 12-bit range. The right half's doubling gives 10000, which fits within
    // 14 bits (at most 16383).
    EXPECT_EQ(row[1], 10000);
}

}  // namespace

namespace {

// Gain and bit-depth changes from one thread while another translates images:
// every image goes through one whole set of LUTs, never a half-recalculated one.
TEST_F(Tap_balance_core, LutsChangeOnlyBetweenImages)
{
    ASSERT_TRUE(tap_balance.SetBitsPerPixel(12));
    ASSERT_TRUE(load_master(TAP_BALANCE_SELECT_20MHZ, table_of(ascending_levels, {{1.0f, 0.0f}, {0.5f, 0.0f}})));
    constexpr int images = 200;
    std::atomic<bool> started{false};
    // torn and refused are written only by the translator thread and read after join, which orders
    // those writes before the reads.
    int torn = 0;
    int refused = 0;
    std::thread translator([&] {
        // The main thread waits for this flag, so the changes below overlap the translations
        // instead of finishing before the thread runs.
        started = true;
        for (int i = 0; i < images; ++i) {
            std::vector<std::uint16_t> image(64 * 16, 1000);
            if (!tap_balance.TranslatePixels(64, 16, 2, TAP_BALANCE_SELECT_20MHZ, image.data())) {
                ++refused;
                continue;
            }
            // Within an image all right-half pixels went through one LUT.
            for (int row = 0; row < 16; ++row)
                torn += image[row * 64 + 32] != image[32] || image[row * 64 + 63] != image[32];
        }
    });
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < images; ++i) {
        // The gain cycles through 0, 40, ..., 240 while the depth alternates between 14 and 12
        // bits. The input of 1000 fits both depths.
        tap_balance.SetGain(static_cast<float>(i % 7) * 40.0f);
        tap_balance.SetBitsPerPixel(i % 2 ? 12 : 14);
    }
    translator.join();
    EXPECT_EQ(torn, 0);
    // Translation must never be refused while LUTs are being rebuilt.
    EXPECT_EQ(refused, 0);
}

}  // namespace
