/*
 * Applies per-tap LUTs to a 16-bit image in place. Each row (2 taps) or each half-row of a
 * quadrant (4 taps) is handed as one run to a Translate_run. That function is picked once per
 * process, the AVX2 form when platform::cpu_features reports it and the scalar form otherwise.
 */
#include "legacy_sdk/tap_balance/translate.h"

#include "legacy_sdk/tap_balance/translate_runs.h"
#include "platform/cpu_features.h"

#include <cstddef>

namespace tap_balance {

namespace {

Translate_run chosen_run()
{
    // A function-local static is initialised once, on first use, even with several threads, so the
    // processor is queried only once.
    static const Translate_run run = translate_run_for_this_processor();
    return run;
}

std::uint16_t* row_of(std::uint16_t* pixels, int width, int row)
{
    // The offset is formed in ptrdiff_t so that width × row cannot overflow int on a large image.
    return pixels + static_cast<std::ptrdiff_t>(width) * row;
}

}  // namespace

void translate_run_scalar(std::uint16_t* pixels, int count, const std::uint16_t* lut, std::uint16_t mask)
{
    // Masking before the lookup keeps the index within the LUT's mask + 1 entries; with mask
    // 0x0FFF, pixel 0x1234 looks up entry 0x234.
    for (int i = 0; i < count; ++i)
        pixels[i] = lut[pixels[i] & mask] & mask;
}

Translate_run translate_run_for_this_processor()
{
    return platform::cpu_features().avx2 ? translate_run_avx2 : translate_run_scalar;
}

void translate_two_taps(std::uint16_t* pixels, int width, int height, const std::uint16_t* const luts[2],
                        std::uint16_t mask)
{
    const Translate_run translate_run = chosen_run();
    const int half = width / 2;
    for (int row = 0; row < height; ++row) {
        std::uint16_t* line = row_of(pixels, width, row);
        translate_run(line, half, luts[0], mask);
        translate_run(line + half, half, luts[1], mask);
    }
}

void translate_four_taps(std::uint16_t* pixels, int width, int height, const std::uint16_t* const luts[4],
                         std::uint16_t mask)
{
    const Translate_run translate_run = chosen_run();
    const int half_width = width / 2;
    const int half_height = height / 2;
    for (int row = 0; row < half_height; ++row) {
        std::uint16_t* top = row_of(pixels, width, row);
        std::uint16_t* bottom = row_of(pixels, width, row + half_height);
        translate_run(top, half_width, luts[0], mask);
        translate_run(top + half_width, half_width, luts[1], mask);
        translate_run(bottom + half_width, half_width, luts[2], mask);
        // The quadrants go clockwise from top-left, so bottom-left takes luts[3] and bottom-right
        // luts[2].
        translate_run(bottom, half_width, luts[3], mask);
    }
}

}  // namespace tap_balance
