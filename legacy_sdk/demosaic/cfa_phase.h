// Colour filter array phases: the colours of the 2 x 2 block that begins at a
// pixel, sites E2 (red), E0 (blue) and G (green).
//   phase 1: E2 G / G E0     phase 2: E0 G / G E2
//   phase 3: G E2 / E0 G     phase 4: G E0 / E2 G
#pragma once

#include <cstdint>

namespace demosaic {

// Image pixel (row, column) is sensor pixel (row + y, column + x).
struct Origin {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

constexpr bool valid_phase(int phase) { return phase >= 1 && phase <= 4; }

// Phase 1-4 of image pixel (row, column) for a camera whose first sensor pixel
// has camera_phase; 0 when camera_phase is not 1-4.
int cfa_phase_at(int camera_phase, std::uint32_t row, std::uint32_t column, Origin origin);

}  // namespace demosaic
