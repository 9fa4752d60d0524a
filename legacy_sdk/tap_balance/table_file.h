// The text forms of a table on disk, written and read in the C locale's number
// form whatever the process locale is. Readers take any white space between numbers.
//
// Per-user file: the table hash as 20 decimal byte values, "rows taps", then per
// row mV and the gains of taps 1 to 4 with seven decimals ("0 0" in place of
// the gains a 2-tap table lacks).
// Master file: "rows taps", then per row five numbers; no hash.
#pragma once

#include "legacy_sdk/tap_balance/table.h"

#include <string>
#include <string_view>

namespace tap_balance {

// The per-user file of a table, with "\n" line ends and the hash of its rows.
std::string format_user_file(const TapBalanceTable& table);

enum class File_fault { none, hash_values, size_values, shape, row_values };

// A parsed file; on a fault, values counts the numbers read of the part that
// failed (of the hash line, the size line or the row).
struct Parsed_file {
    File_fault fault = File_fault::none;
    int values = 0;
    TapBalanceTable table;
};

// Tables of a valid shape only; LUTs of pixel_values entries, still to be calculated.
Parsed_file parse_user_file(std::string_view text, int pixel_values);
// The master file's table gets the hash of its rows.
Parsed_file parse_master_file(std::string_view text, int pixel_values);

// The table a file name holds: one containing "20MHz" the 20 MHz table,
// otherwise one containing "40MHz" the 40 MHz table; -1 for any other name.
int selection_of_file(std::string_view name);

// "oru_<model>_<serial>_20MHz.txt" or "..._40MHz.txt", with characters that
// cannot stand in a file name replaced by '_'.
std::string user_file_name(std::string_view model, std::string_view serial, int selection);

}  // namespace tap_balance
