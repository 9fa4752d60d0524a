// Whether a TapBalance puts an image through the LUTs its table's rows give,
// tap by tap, by a plain reference of the tap layouts.
#pragma once

#include "legacy_sdk/tap_balance/lut.h"
#include "legacy_sdk/tap_balance/tap_balance.h"

#include <gtest/gtest.h>

#include <vector>

// The tap whose LUT pixel (x, y) goes through, -1 for none: 2 taps split rows
// in a left and a right half, 4 taps the image in quadrants (top-left 0,
// top-right 1, bottom-right 2, bottom-left 3); an odd last column or row has none.
inline int tap_of(int x, int y, int width, int height, int taps)
{
    const int half_width = width / 2;
    const int half_height = height / 2;
    const bool left = x < half_width;
    const bool right = x >= half_width && x < 2 * half_width;
    if (taps == 2)
        return left ? 0 : right ? 1 : -1;
    const bool top = y < half_height;
    const bool bottom = y >= half_height && y < 2 * half_height;
    return top && left ? 0 : top && right ? 1 : bottom && right ? 2 : bottom && left ? 3 : -1;
}

// The reference: LUTs of table at 12 bits and the gain, applied to a width x height image.
inline ::testing::AssertionResult translates_like(oru::TapBalance& tap_balance, int selection,
                                                  tap_balance::TapBalanceTable table, int taps, float gain = 1.0f,
                                                  int width = 40, int height = 12)
{
    table.num_pixel_values = 4096;
    for (auto& lut : table.lut)
        lut.assign(4096, 0);
    tap_balance::calculate_lut(gain, table);
    std::vector<std::uint16_t> image(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint16_t>(i * 37 % 4096);
    std::vector<std::uint16_t> expected = image;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint16_t& pixel = expected[static_cast<std::size_t>(y) * width + x];
            const int tap = tap_of(x, y, width, height, taps);
            if (tap >= 0)
                pixel = table.lut[tap][pixel & 0x0FFF] & 0x0FFF;
        }
    }
    if (!tap_balance.TranslatePixels(width, height, taps, selection, image.data()))
        return ::testing::AssertionFailure() << "TranslatePixels refused table " << selection;
    if (image != expected)
        return ::testing::AssertionFailure() << "table " << selection << " translated other than its rows say";
    return ::testing::AssertionSuccess();
}
