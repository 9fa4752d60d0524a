// One measured tap-balance table: a signal level per row, the relative gain of
// each tap at that level, and the look-up table (LUT) of each tap built from them.
#pragma once

#include "legacy_sdk/tap_balance/sha1.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tap_balance {

// Table selections: the table measured for 20 MHz and for 40 MHz readout.
enum { TAP_BALANCE_SELECT_20MHZ = 0, TAP_BALANCE_SELECT_40MHZ = 1 };
constexpr int table_count = 2;
constexpr bool valid_selection(int selection)
{
    return selection == TAP_BALANCE_SELECT_20MHZ || selection == TAP_BALANCE_SELECT_40MHZ;
}

// Shapes a table may have, whatever its source: the LUT fit needs four rows,
// and only 2- and 4-tap sensors are balanced.
constexpr int min_table_rows = 4;
constexpr int max_table_rows = 1000;
bool valid_table_shape(int rows, int taps);

struct TapBalanceTable {
    int num_pixel_values = 0;  // entries of each LUT
    Sha1_digest hash{};        // the hash that came with the table
    int num_taps = 0;
    int num_rows = 0;
    std::vector<float> mV;                    // signal level of each row, ascending
    std::array<std::vector<float>, 4> gain;   // [tap][row]; taps beyond num_taps empty
    std::vector<std::vector<std::uint16_t>> lut;  // [tap][pixel value]
    // Every row is in (downloaded and checked, or read from a file): the LUTs follow the rows.
    bool complete = false;
};

// A zero-filled table of a valid shape.
TapBalanceTable make_table(int rows, int taps, int pixel_values);

// SHA-1 of the tap and row counts (u32 little-endian), the mV column, the gain
// columns of taps 1 and 2 and, for 4 taps, of taps 3 and 4 (little-endian floats).
Sha1_digest table_hash(const TapBalanceTable& table);

// A hash as log lines print it: twenty "%x" fields without separators.
std::string hash_text(const Sha1_digest& hash);

}  // namespace tap_balance
