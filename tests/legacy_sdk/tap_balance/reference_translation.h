// Whether a TapBalance puts an image through the LUTs its table's rows give.
#pragma once

#include "legacy_sdk/tap_balance/lut.h"
#include "legacy_sdk/tap_balance/tap_balance.h"
#include "legacy_sdk/tap_balance/translate.h"

#include <gtest/gtest.h>

#include <vector>

// The reference: LUTs of table at 12 bits and the gain, applied to a 40 x 12 image by tap layout.
inline ::testing::AssertionResult translates_like(oru::TapBalance& tap_balance, int selection,
                                                  tap_balance::TapBalanceTable table, int taps, float gain = 1.0f)
{
    table.num_pixel_values = 4096;
    for (auto& lut : table.lut)
        lut.assign(4096, 0);
    tap_balance::calculate_lut(gain, table);
    const int width = 40;
    const int height = 12;
    std::vector<std::uint16_t> image(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint16_t>(i * 37 % 4096);
    std::vector<std::uint16_t> expected = image;
    const std::uint16_t* luts[4] = {};
    for (int tap = 0; tap < table.num_taps; ++tap)
        luts[tap] = table.lut[tap].data();
    if (taps == 4)
        tap_balance::translate_four_taps(expected.data(), width, height, luts, 0x0FFF);
    else
        tap_balance::translate_two_taps(expected.data(), width, height, luts, 0x0FFF);
    if (!tap_balance.TranslatePixels(width, height, taps, selection, image.data()))
        return ::testing::AssertionFailure() << "TranslatePixels refused table " << selection;
    if (image != expected)
        return ::testing::AssertionFailure() << "table " << selection << " translated other than its rows say";
    return ::testing::AssertionSuccess();
}
