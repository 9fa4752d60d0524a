// One interior row of the demosaic as the row kernels see it. Plain data only:
// the AVX2 kernels share these records but no inline code with the other forms.
#pragma once

#include <cstdint>

namespace demosaic {

// A row holds one of red and blue on every other site and green between them.
struct Row_kind {
    std::uint32_t own = 0;               // element of the row's red or blue: 2 or 0
    std::uint32_t non_green_parity = 0;  // parity of the columns that hold it
};

// Row kind of image row `row` from the phase of its first pixel.
Row_kind row_kind(int phase_of_first_pixel);

// The mosaic rows above, at and below an interior row.
struct Row {
    const std::uint16_t* up = nullptr;
    const std::uint16_t* mid = nullptr;
    const std::uint16_t* down = nullptr;
    Row_kind kind;
};

// One row of the three planes, by role: the row's own colour (red or blue), green
// and the other colour.
struct Planar_row {
    std::uint16_t* own = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* other = nullptr;
};

// Columns [first, end) of an interior row (1 <= first, end <= width - 1) by the scalar rule.
void planar_row_scalar(const Row& row, const Planar_row& out, std::uint32_t first, std::uint32_t end);
void interleaved_row_scalar(const Row& row, std::uint16_t* out, std::uint32_t first, std::uint32_t end);

// Columns 1 .. width - 2 of an interior row: 16 pixels per step, streamed past the
// caches when the planes are 32-byte aligned alike; the lead to that alignment and
// the last few pixels by the scalar rule.
void planar_row_avx2(const Row& row, const Planar_row& out, std::uint32_t width);

}  // namespace demosaic
