// Where the scalar rule puts a pixel's three elements: the planes or the
// interleaved colour buffer. Each row writer puts (own colour, green, other colour).
#pragma once

#include "legacy_sdk/demosaic/rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace demosaic {

struct Planar_writer {
    Planar_row row;

    void put(std::uint32_t column, std::uint32_t own, std::uint32_t green, std::uint32_t other) const
    {
        row.own[column] = static_cast<std::uint16_t>(own);
        row.green[column] = static_cast<std::uint16_t>(green);
        row.other[column] = static_cast<std::uint16_t>(other);
    }
};

struct Interleaved_writer {
    std::uint16_t* row;  // the row's first pixel
    std::uint32_t own;   // element of the row's own colour

    void put(std::uint32_t column, std::uint32_t own_value, std::uint32_t green, std::uint32_t other) const
    {
        std::uint16_t* pixel = row + std::size_t{3} * column;
        pixel[own] = static_cast<std::uint16_t>(own_value);
        pixel[1] = static_cast<std::uint16_t>(green);
        pixel[2 - own] = static_cast<std::uint16_t>(other);
    }
};

// The whole output of either form: row writers, and every element cleared.
struct Planar_output {
    std::uint16_t* plane[3];
    std::uint32_t width;

    Planar_writer row(std::uint32_t y, std::uint32_t own) const
    {
        const std::size_t at = std::size_t{y} * width;
        return {{plane[own] + at, plane[1] + at, plane[2 - own] + at}};
    }
    void clear(std::size_t pixels) const
    {
        for (std::uint16_t* p : plane)
            std::fill_n(p, pixels, std::uint16_t{0});
    }
};

struct Interleaved_output {
    std::uint16_t* colour;
    std::uint32_t width;

    Interleaved_writer row(std::uint32_t y, std::uint32_t own) const
    {
        return {colour + std::size_t{3} * y * width, own};
    }
    void clear(std::size_t pixels) const { std::fill_n(colour, 3 * pixels, std::uint16_t{0}); }
};

}  // namespace demosaic
