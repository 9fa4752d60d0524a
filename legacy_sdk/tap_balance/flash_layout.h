// The tap-balance image in camera flash: a 57-byte table directory at address
// 0, then the rows of both tables. All numbers are little-endian.
#pragma once

#include "legacy_sdk/tap_balance/sha1.h"

#include <array>
#include <cstdint>

namespace tap_balance {

constexpr int table_directory_bytes = 57;
constexpr int table_entry_bytes = 28;
constexpr std::uint8_t written_table_count = 2;
constexpr std::uint8_t erased_table_count = 255;

// One table in the directory: its row and column (taps + 1) counts, the
// address of its rows and its table hash.
struct Table_entry {
    int rows = 0;
    int columns = 0;
    std::uint32_t offset = 0;
    Sha1_digest hash{};
};

struct Table_directory {
    std::uint8_t count = 0;
    std::array<Table_entry, 2> entries{};
};

using Directory_bytes = std::array<std::uint8_t, table_directory_bytes>;

Directory_bytes encode_directory(const Table_directory& directory);
Table_directory decode_directory(const Directory_bytes& bytes);

// Null when the directory holds two tables of a valid shape whose rows lie
// after the directory and inside a flash of flash_bytes; otherwise what is wrong.
const char* directory_fault(const Table_directory& directory, std::uint64_t flash_bytes);

// A table row in flash: mV and the gain of each tap as 32-bit floats.
constexpr int max_row_bytes = 20;
constexpr int row_bytes(int columns) { return columns * 4; }
void encode_row(const float* values, int columns, std::uint8_t* bytes);
void decode_row(const std::uint8_t* bytes, int columns, float* values);

}  // namespace tap_balance
