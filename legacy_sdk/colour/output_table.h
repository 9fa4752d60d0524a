// The sRGB output curve of a colour transform, one entry per input value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace oru {

// Entries hold 16-bit values in 32-bit slots, so the vector road can gather them.
// Immutable once built: kernels keep a reference while they read it.
using Output_table = std::vector<std::uint32_t>;

// Sample depths the colour steps handle: the tables hold 16-bit values.
constexpr bool valid_bit_depth(std::uint32_t bits) { return bits >= 1 && bits <= 16; }

// The sRGB curve scaled to 2^bits - 1 (2^bits entries); null for a depth outside 1..16.
std::shared_ptr<const Output_table> build_srgb_table(std::uint32_t bits);

}  // namespace oru
