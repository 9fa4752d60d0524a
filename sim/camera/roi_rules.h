// The camera's rules for a region of interest and the binning applied to it.
#pragma once

#include <string_view>

namespace sim {

// Corners are inclusive sensor columns and rows.
struct Roi {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
};

constexpr int roi_min_width = 4;
constexpr int roi_min_height = 1;

// The camera's error text for the combination, or empty when it is accepted.
// The binned image width must stay a multiple of 4 pixels, so that packed
// frames hold whole groups.
std::string_view roi_problem(const Roi& roi, int sensor_width, int sensor_height, int hbin, int vbin);

}  // namespace sim
