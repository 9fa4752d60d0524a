// One run of pixels through one LUT, in place: pixels[i] = lut[pixels[i] & mask] & mask,
// for a LUT of mask + 1 entries. The scalar form is the definition; the AVX2
// form gives the same pixels and is chosen once when the processor has AVX2.
#pragma once

#include <cstdint>

namespace tap_balance {

using Translate_run = void (*)(std::uint16_t* pixels, int count, const std::uint16_t* lut, std::uint16_t mask);

void translate_run_scalar(std::uint16_t* pixels, int count, const std::uint16_t* lut, std::uint16_t mask);
void translate_run_avx2(std::uint16_t* pixels, int count, const std::uint16_t* lut, std::uint16_t mask);

// The form for this processor.
Translate_run translate_run_for_this_processor();

}  // namespace tap_balance
