// Tables for tests: rows at given levels, each tap's gain a line in mV.
#pragma once

#include "legacy_sdk/tap_balance/table.h"

#include <vector>

// Builds test tables in which each tap's gain at a row is at_zero plus per_mV times that row's mV
// level. table_of fills every row this way and then stores the table's hash, so the hash matches
// its contents.
struct Gain_line {
    float at_zero;
    float per_mV;
};

inline tap_balance::TapBalanceTable table_of(const std::vector<float>& mV, const std::vector<Gain_line>& taps,
                                             int pixel_values = 4096)
{
    auto table = tap_balance::make_table(static_cast<int>(mV.size()), static_cast<int>(taps.size()), pixel_values);
    for (std::size_t row = 0; row < mV.size(); ++row) {
        table.mV[row] = mV[row];
        for (std::size_t tap = 0; tap < taps.size(); ++tap)
            table.gain[tap][row] = taps[tap].at_zero + taps[tap].per_mV * mV[row];
    }
    // The hash is taken only after every row is filled, so it covers the final values.
    table.hash = tap_balance::table_hash(table);
    return table;
}

inline const std::vector<float> ascending_levels = {0.0f, 250.0f, 500.0f, 1000.0f, 1500.0f, 2000.0f};
