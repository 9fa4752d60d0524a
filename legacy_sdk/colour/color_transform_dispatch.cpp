/*
 * Chooses one kernel instance from the settings and runs it on count pixels.
 * ApplyColorTransformLut passes the output table unless it is null or empty;
 * ApplyColorTransformLinear never passes one. run bounds the clamp maximum by 65535 and by the
 * table's last index, so no clamped value can index past the table.
 */
#include "legacy_sdk/colour/color_transform_dispatch.h"

#include "legacy_sdk/colour/color_kernels.h"

#include <algorithm>

namespace oru {

namespace {

unsigned format_index(std::uint32_t output_format)
{
    // Any other format reads as 0, three u16: for example, 5 gives index 0.
    return output_format == 1 || output_format == 2 ? output_format : 0;
}

// Every shift from 16 on leaves no bit of a 16-bit value.
unsigned shift_index(std::uint32_t shift) { return std::min(shift, color_kernel_shifts - 1); }

void run(const Color_transform_settings& settings, const Output_table* table, std::uint16_t* colour,
         const OruColorImage::Planes& planes, std::uint32_t count)
{
    Color_kernel_input input{};
    std::copy(settings.coefficients.begin(), settings.coefficients.end(), input.m);
    // Values never exceed 16 bits, whatever the settings say.
    std::uint32_t maximum = std::min(settings.maximum_value, 65535u);
    if (table) {
        // The table bounds the values: a table shorter than the range clamps lower.
        maximum = std::min<std::uint64_t>(maximum, table->size() - 1);
        input.table = table->data();
    }
    input.maximum = static_cast<float>(maximum);
    const Color_planes kernel_planes{{planes.plane0, planes.plane1, planes.plane2}};
    // The vector family is used only when the settings ask for it.
    const Color_kernel_family& family = settings.use_vector_kernels ? vector_color_kernels() : scalar_color_kernels();
    const Color_kernels_by_format& kernels = table ? family.with_table : family.without_table;
    // For example, format 1 with shift 20 selects by_format[1].by_shift[16].
    kernels.by_format[format_index(settings.output_format)].by_shift[shift_index(settings.shift)](input, colour,
                                                                                                   kernel_planes, count);
}

}  // namespace

void ApplyColorTransformLut(const Color_transform_settings& settings, std::uint16_t* colour,
                            const OruColorImage::Planes& planes, std::uint32_t count)
{
    const Output_table* table = settings.output_table.get();
    run(settings, table && !table->empty() ? table : nullptr, colour, planes, count);
}

void ApplyColorTransformLinear(const Color_transform_settings& settings, std::uint16_t* colour,
                               const OruColorImage::Planes& planes, std::uint32_t count)
{
    run(settings, nullptr, colour, planes, count);
}

}  // namespace oru
