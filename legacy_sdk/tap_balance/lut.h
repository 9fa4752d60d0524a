// Turning a tap-balance table into one LUT per tap for a bit depth and gain.
#pragma once

#include "legacy_sdk/tap_balance/table.h"

namespace tap_balance {

// Least-squares line y = slope x + intercept through n points. Points that all
// share one x give the flat line through their mean instead of dividing by zero.
struct Line {
    double slope = 0.0;
    double intercept = 0.0;
};
Line fit_line(const double* x, const double* y, int n);

// Fills the LUTs of a table (num_pixel_values entries each) for the analogue
// gain: each pixel value's signal level is looked up in the mV column, a line
// is fitted through four rows around it and the value is divided by the fitted
// gain. Entries are clamped to the pixel range before they become integers.
// False, with the LUTs untouched, for a table of fewer than four rows or LUTs
// of the wrong size. Tables of other than 2 or 4 taps get no values.
bool calculate_lut(float gain, TapBalanceTable& table);

}  // namespace tap_balance
