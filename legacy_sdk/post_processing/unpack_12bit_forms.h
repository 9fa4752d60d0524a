// The forms of 12-bit unpacking, each converting whole byte triples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace post_processing {

void unpack_12bit_scalar(const std::uint8_t* packed, std::uint16_t* out, std::size_t triples);
// Leaves the last few triples to the scalar form rather than read past the input.
void unpack_12bit_avx2(const std::uint8_t* packed, std::uint16_t* out, std::size_t triples);

}  // namespace post_processing
