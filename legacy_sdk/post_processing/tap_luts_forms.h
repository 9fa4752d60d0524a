// The forms of the tap LUT run: count samples p become lut[p & in_mask] & out_mask.
#pragma once

#include <cstdint>

namespace post_processing {

using Lut_run = void (*)(std::uint16_t* samples, std::uint32_t count, const std::uint16_t* lut,
                         std::uint32_t in_mask, std::uint32_t out_mask);
void lut_run_scalar(std::uint16_t* samples, std::uint32_t count, const std::uint16_t* lut, std::uint32_t in_mask,
                    std::uint32_t out_mask);
// Needs in_mask >= 1: it reads table entries in pairs and never past lut[in_mask].
void lut_run_avx2(std::uint16_t* samples, std::uint32_t count, const std::uint16_t* lut, std::uint32_t in_mask,
                  std::uint32_t out_mask);

}  // namespace post_processing
