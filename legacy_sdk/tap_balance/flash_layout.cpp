/*
 * Converts the tap-balance flash's table directory and float rows to and from little-endian bytes,
 * and checks a directory against the flash size. The directory is one count byte followed by two
 * fixed-size entries. Each entry holds rows (2 bytes), columns (2 bytes), offset (4 bytes), then
 * the hash bytes. decode_directory accepts any bytes; directory_fault is the check on its result.
 */
#include "legacy_sdk/tap_balance/flash_layout.h"

#include "legacy_sdk/tap_balance/table.h"

#include <algorithm>
#include <bit>

namespace tap_balance {

namespace {

// Writes the low size bytes of value, least significant first; put_le(out, 0x1234, 2) writes 0x34
// then 0x12.
void put_le(std::uint8_t* bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_le(const std::uint8_t* bytes, int size)
{
    std::uint32_t value = 0;
    // Reading from the last byte backwards leaves the first byte lowest, so bytes 0x34 0x12 give
    // 0x1234.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

}  // namespace

Directory_bytes encode_directory(const Table_directory& directory)
{
    Directory_bytes bytes{};
    bytes[0] = directory.count;
    for (int table = 0; table < 2; ++table) {
        const Table_entry& entry = directory.entries[table];
        std::uint8_t* out = bytes.data() + 1 + table * table_entry_bytes;
        // rows and columns keep only their low 16 bits in flash.
        put_le(out, static_cast<std::uint32_t>(entry.rows), 2);
        put_le(out + 2, static_cast<std::uint32_t>(entry.columns), 2);
        put_le(out + 4, entry.offset, 4);
        std::copy(entry.hash.begin(), entry.hash.end(), out + 8);
    }
    return bytes;
}

Table_directory decode_directory(const Directory_bytes& bytes)
{
    Table_directory directory;
    directory.count = bytes[0];
    for (int table = 0; table < 2; ++table) {
        const std::uint8_t* in = bytes.data() + 1 + table * table_entry_bytes;
        Table_entry& entry = directory.entries[table];
        entry.rows = static_cast<int>(get_le(in, 2));
        entry.columns = static_cast<int>(get_le(in + 2, 2));
        entry.offset = get_le(in + 4, 4);
        std::copy(in + 8, in + 8 + entry.hash.size(), entry.hash.begin());
    }
    return directory;
}

const char* directory_fault(const Table_directory& directory, std::uint64_t flash_bytes)
{
    if (directory.count != written_table_count)
        return "the table count is not 2";
    for (const Table_entry& entry : directory.entries) {
        // The shape check is given one column fewer than the row holds.
        if (!valid_table_shape(entry.rows, entry.columns - 1))
            return "a table has a row or column count out of range";
        // Worked in 64 bits so a large offset plus a table cannot wrap past the check. An offset
        // of 4096 with 10 rows of 40 bytes ends at 4496, which must not exceed flash_bytes.
        std::uint64_t end = std::uint64_t{entry.offset} + std::uint64_t(entry.rows) * row_bytes(entry.columns);
        // A table may not start inside the directory region.
        if (entry.offset < table_directory_bytes || end > flash_bytes)
            return "a table lies outside the flash";
    }
    return nullptr;
}

void encode_row(const float* values, int columns, std::uint8_t* bytes)
{
    for (int column = 0; column < columns; ++column)
        put_le(bytes + 4 * column, std::bit_cast<std::uint32_t>(values[column]), 4);
}

void decode_row(const std::uint8_t* bytes, int columns, float* values)
{
    for (int column = 0; column < columns; ++column)
        values[column] = std::bit_cast<float>(get_le(bytes + 4 * column, 4));
}

}  // namespace tap_balance
