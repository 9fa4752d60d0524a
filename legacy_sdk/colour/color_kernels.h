// The colour transform kernel family: one instance per road, table use,
// shift and output format, so the pixel loops test no setting.
// Shared with the vector road's translation unit, which is built for AVX2 and
// FMA: this header declares plain data and out-of-line functions only, so no
// code compiled for those instructions can stand in for code of the rest.
#pragma once

#include <cstdint>

namespace oru {

// The matrix as one transform reads it.
struct Color_kernel_input {
    float m[9];                  // row r gives output element 2 - r
    float maximum;               // at most 65535: values are clamped to [0, maximum] before conversion
    const std::uint32_t* table;  // maximum + 1 entries of 16 bits; unused by the instances without table
};

// Three planes of 16-bit samples, one sample per pixel: the vector road's input.
struct Color_planes {
    const std::uint16_t* plane[3];
};

// Transforms count pixels into the colour buffer. The scalar road reads the
// buffer's interleaved triples and works in place; the vector road reads the planes.
using Color_kernel = void (*)(const Color_kernel_input& input, std::uint16_t* colour, const Color_planes& planes,
                              std::uint32_t count);

// Shifts 0 to 16: every right shift of a 16-bit value that leaves any bit.
constexpr unsigned color_kernel_shifts = 17;
// Formats by index: 0 three u16, 1 three u8, 2 four u8 (the fourth 0).
constexpr unsigned color_output_formats = 3;

struct Color_kernels_by_shift {
    Color_kernel by_shift[color_kernel_shifts];
};
struct Color_kernels_by_format {
    Color_kernels_by_shift by_format[color_output_formats];
};
struct Color_kernel_family {
    Color_kernels_by_format with_table;
    Color_kernels_by_format without_table;
};

// AVX2 + FMA instances; call only where both are present.
const Color_kernel_family& vector_color_kernels();
// Plain instances, on every processor.
const Color_kernel_family& scalar_color_kernels();

}  // namespace oru
