// The scalar road: in place on the interleaved colour buffer, front to back.
// A pixel's output never reaches a later pixel's triple (3, 4 or 6 bytes
// written at or before its own 6).
#include "legacy_sdk/colour/color_kernel_table.h"
#include "legacy_sdk/colour/color_kernels.h"
#include "legacy_sdk/colour/color_pixel_rule.h"

namespace oru {

namespace {

template <bool with_table, unsigned format, unsigned shift>
struct Scalar_in_place {
    static void run(const Color_kernel_input& input, std::uint16_t* colour, const Color_planes&, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint16_t* triple = colour + 3 * static_cast<std::uint64_t>(i);
            transform_pixel<with_table, format, shift>(input, colour, i, triple[0], triple[1], triple[2]);
        }
    }
};

constexpr Color_kernel_family family = color_kernel_family<Scalar_in_place>();

}  // namespace

const Color_kernel_family& scalar_color_kernels() { return family; }

}  // namespace oru
