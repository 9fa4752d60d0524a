/*
 * Serialises tap-balance tables into the flash image. flash_tables writes a directory whose
 * entries put_entry fills with row and column counts, the table's byte address and its table_hash,
 * followed by each table's rows from rows_bytes. Multi-byte values go out little-endian, and
 * floats as their raw bit patterns.
 */
#include "sim/legacy_camera/flash_layout.h"

#include <cstring>

#include "sim/legacy_camera/sha1.h"

namespace sim::legacy {
namespace {

void append_u32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append_float(std::vector<std::uint8_t>& bytes, float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    append_u32(bytes, word);
}

// Row-major: each row holds the mV value and then each tap's gain, so a table takes rows * (taps +
// 1) * 4 bytes.
std::vector<std::uint8_t> rows_bytes(const Tap_table& table) {
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < table.rows(); ++row) {
        append_float(bytes, table.mv[row]);
        for (const auto& column : table.gains) append_float(bytes, column[row]);
    }
    return bytes;
}

void put_entry(std::uint8_t* at, const Tap_table& table, std::uint32_t address) {
    const auto rows = static_cast<std::uint16_t>(table.rows());
    // The column count is the mV column plus one column per tap.
    const auto columns = static_cast<std::uint16_t>(table.taps + 1);
    at[0] = static_cast<std::uint8_t>(rows), at[1] = static_cast<std::uint8_t>(rows >> 8);
    at[2] = static_cast<std::uint8_t>(columns), at[3] = static_cast<std::uint8_t>(columns >> 8);
    for (int i = 0; i < 4; ++i) at[4 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    const auto hash = table_hash(table);
    std::memcpy(at + 8, hash.data(), hash.size());
}

}  // namespace

Tap_table flat_table(int rows, int taps) {
    Tap_table table;
    table.taps = taps;
    // Evenly spaced from 0 to 2000: rows 5 gives 0, 500, 1000, 1500 and 2000.
    for (int row = 0; row < rows; ++row) table.mv.push_back(2000.0f * static_cast<float>(row) / static_cast<float>(rows - 1));
    table.gains.assign(static_cast<std::size_t>(taps), std::vector<float>(static_cast<std::size_t>(rows), 1.0f));
    return table;
}

std::array<std::uint8_t, 20> table_hash(const Tap_table& table) {
    std::vector<std::uint8_t> message;
    append_u32(message, static_cast<std::uint32_t>(table.taps));
    append_u32(message, static_cast<std::uint32_t>(table.rows()));
    for (float mv : table.mv) append_float(message, mv);
    for (const auto& column : table.gains)
        for (float gain : column) append_float(message, gain);
    return sha1(message);
}

std::vector<std::uint8_t> flash_tables(const Tap_table& table_20mhz, const Tap_table& table_40mhz) {
    std::vector<std::uint8_t> bytes(flash::directory_size, 0);
    // Table count, followed by two 28-byte entries from byte 1, filling the 57-byte directory.
    bytes[0] = 2;
    const auto rows_20mhz = rows_bytes(table_20mhz);
    const auto rows_40mhz = rows_bytes(table_40mhz);
    const auto address_20mhz = static_cast<std::uint32_t>(flash::directory_size);
    // The 40 MHz rows follow the 20 MHz ones: a 20 MHz table of 4 rows and 2 taps takes 48 bytes,
    // so the 40 MHz rows start at 105.
    const auto address_40mhz = static_cast<std::uint32_t>(address_20mhz + rows_20mhz.size());
    put_entry(&bytes[1], table_20mhz, address_20mhz);
    put_entry(&bytes[1 + flash::entry_size], table_40mhz, address_40mhz);
    bytes.insert(bytes.end(), rows_20mhz.begin(), rows_20mhz.end());
    bytes.insert(bytes.end(), rows_40mhz.begin(), rows_40mhz.end());
    return bytes;
}

}  // namespace sim::legacy
