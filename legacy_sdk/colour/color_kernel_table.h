// Builds a kernel family at compile time from a kernel template
// Kernel<with_table, format, shift>::run. Each road's unit instantiates it with
// its own kernels, which have internal linkage; consteval leaves no code behind.
#pragma once

#include "legacy_sdk/colour/color_kernels.h"

#include <utility>

namespace oru {

template <template <bool, unsigned, unsigned> class Kernel, bool with_table, unsigned format, unsigned... shifts>
consteval Color_kernels_by_shift color_kernels_by_shift(std::integer_sequence<unsigned, shifts...>)
{
    return {{&Kernel<with_table, format, shifts>::run...}};
}

template <template <bool, unsigned, unsigned> class Kernel, bool with_table>
consteval Color_kernels_by_format color_kernels_by_format()
{
    constexpr auto shifts = std::make_integer_sequence<unsigned, color_kernel_shifts>{};
    return {{color_kernels_by_shift<Kernel, with_table, 0>(shifts),
             color_kernels_by_shift<Kernel, with_table, 1>(shifts),
             color_kernels_by_shift<Kernel, with_table, 2>(shifts)}};
}

template <template <bool, unsigned, unsigned> class Kernel>
consteval Color_kernel_family color_kernel_family()
{
    return {color_kernels_by_format<Kernel, true>(), color_kernels_by_format<Kernel, false>()};
}

}  // namespace oru
