#pragma once

#include <cstdint>
#include <vector>

// Greyscale samples of a PNG file; empty when it does not decode.
std::vector<std::uint16_t> decode_png16(const std::vector<std::uint8_t>& file, int* width, int* height);

// The bytes of one zlib stream; empty when it does not inflate.
std::vector<std::uint8_t> inflate_zlib(const std::uint8_t* stream, int size);
