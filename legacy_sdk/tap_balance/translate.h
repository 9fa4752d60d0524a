// Applying the taps' LUTs to a 16-bit image in place.
#pragma once

#include <cstdint>

namespace tap_balance {

// 2 taps: the left width / 2 pixels of every row through luts[0], the next
// width / 2 through luts[1]; an odd last column stays as it was.
// 4 taps: quadrants of width / 2 by height / 2, top-left through luts[0],
// top-right luts[1], bottom-right luts[2], bottom-left luts[3]; an odd middle
// column or row stays as it was.
// Every pixel p becomes luts[t][p & mask] & mask, so each LUT needs mask + 1 entries.
void translate_two_taps(std::uint16_t* pixels, int width, int height, const std::uint16_t* const luts[2],
                        std::uint16_t mask);
void translate_four_taps(std::uint16_t* pixels, int width, int height, const std::uint16_t* const luts[4],
                         std::uint16_t mask);

}  // namespace tap_balance
