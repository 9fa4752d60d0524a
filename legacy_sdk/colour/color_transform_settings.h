// What the colour transform kernels read from a matrix, taken at once so a
// transform is not disturbed by a commit or a new bit depth on another thread.
#pragma once

#include "legacy_sdk/colour/matrix3.h"
#include "legacy_sdk/colour/output_table.h"

#include <cstdint>
#include <memory>

namespace oru {

struct Color_transform_settings {
    Matrix3 coefficients{};
    std::uint32_t maximum_value = 0;  // values are clamped to [0, maximum_value]
    std::uint32_t shift = 0;          // right shift applied last
    std::uint32_t output_format = 0;  // 1: three u8, 2: four u8 (fourth 0), else three u16
    bool output_table_flag = false;   // apply output_table before the shift
    bool use_vector_kernels = false;
    std::shared_ptr<const Output_table> output_table;  // kept alive for the transform
};

}  // namespace oru
