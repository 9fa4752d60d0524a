// The shape of a monochrome image: width x height 16-bit samples, row-major,
// row stride = width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace post_processing {

struct Geometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::size_t samples() const { return std::size_t{width} * height; }
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

}  // namespace post_processing
