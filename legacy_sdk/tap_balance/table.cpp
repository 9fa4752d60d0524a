/*
 * Builds, hashes and prints tap-balance tables. make_table sizes the mV and gain columns and the
 * LUTs from the given counts. table_hash feeds the counts and then each column, value by value,
 * into one Sha1 as little-endian 32-bit words, so the digest depends on the exact float bits.
 */
#include "legacy_sdk/tap_balance/table.h"

#include <bit>
#include <cstdio>
#include <string>

namespace tap_balance {

namespace {

void hash_u32(Sha1& sha1, std::uint32_t value)
{
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    sha1.update(bytes, sizeof bytes);
}

void hash_column(Sha1& sha1, const std::vector<float>& column)
{
    for (float value : column)
        hash_u32(sha1, std::bit_cast<std::uint32_t>(value));
}

}  // namespace

bool valid_table_shape(int rows, int taps)
{
    return rows >= min_table_rows && rows <= max_table_rows && (taps == 2 || taps == 4);
}

TapBalanceTable make_table(int rows, int taps, int pixel_values)
{
    TapBalanceTable table;
    table.num_pixel_values = pixel_values;
    table.num_taps = taps;
    table.num_rows = rows;
    table.mV.assign(static_cast<std::size_t>(rows), 0.0f);
    for (int tap = 0; tap < taps; ++tap)
        table.gain[tap].assign(static_cast<std::size_t>(rows), 0.0f);
    // Every LUT entry starts at zero.
    table.lut.assign(static_cast<std::size_t>(taps), std::vector<std::uint16_t>(static_cast<std::size_t>(pixel_values)));
    return table;
}

Sha1_digest table_hash(const TapBalanceTable& table)
{
    Sha1 sha1;
    hash_u32(sha1, static_cast<std::uint32_t>(table.num_taps));
    hash_u32(sha1, static_cast<std::uint32_t>(table.num_rows));
    hash_column(sha1, table.mV);
    // Any tap count other than 4 hashes exactly two gain columns.
    int hashed_taps = table.num_taps == 4 ? 4 : 2;
    for (int tap = 0; tap < hashed_taps; ++tap)
        hash_column(sha1, table.gain[tap]);
    return sha1.finish();
}

std::string hash_text(const Sha1_digest& hash)
{
    std::string text;
    for (std::uint8_t byte : hash) {
        char field[4];
        // "%x" prints no leading zero, so byte 0x05 gives "5" and 0xab gives "ab"; the text is 20
        // to 40 characters long.
        std::snprintf(field, sizeof field, "%x", byte);
        text += field;
    }
    return text;
}

}  // namespace tap_balance
