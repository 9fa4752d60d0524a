/*
 * Checks the tap-balance flash layout helpers. The directory is tested as a count byte followed by
 * fixed-size little-endian entries that survive a round trip, and directory_fault is tested to
 * name each directory a reader should not use. Rows are tested as little-endian floats.
 */
#include "legacy_sdk/tap_balance/flash_layout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tap_balance;

namespace {

// Table 0 has 100 rows of 3 columns right after the 57-byte directory; table 1 has 50 rows of 5
// columns right after table 0's 1200 bytes.
Table_directory two_tables()
{
    Table_directory directory;
    directory.count = 2;
    directory.entries[0] = {100, 3, 57, {}};
    directory.entries[1] = {50, 5, 57 + 100 * 12, {}};
    for (std::uint8_t i = 0; i < 20; ++i) {
        directory.entries[0].hash[i] = i;
        directory.entries[1].hash[i] = static_cast<std::uint8_t>(0xE0 + i);
    }
    return directory;
}

// 16 pages of 256 bytes: 4096 bytes.
constexpr std::uint64_t flash_bytes = 16 * 256;

}  // namespace

TEST(FlashLayout, DirectoryBytesAreLittleEndianEntriesAfterTheCount)
{
    Directory_bytes bytes = encode_directory(two_tables());
    // Each entry takes 28 bytes after the count: rows and columns as 16-bit values, the offset as
    // 32-bit, then 20 hash bytes. So entry 1 starts at byte 29, and its offset 1257 reads E9 04.
    const std::uint8_t head[] = {2, 100, 0, 3, 0, 57, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[28], 19);
    const std::uint8_t second[] = {50, 0, 5, 0, 0xE9, 0x04, 0, 0, 0xE0};
    EXPECT_EQ(std::memcmp(bytes.data() + 29, second, sizeof second), 0);
    EXPECT_EQ(bytes[56], 0xE0 + 19);

    Table_directory decoded = decode_directory(bytes);
    EXPECT_EQ(decoded.count, 2);
    EXPECT_EQ(decoded.entries[1].rows, 50);
    EXPECT_EQ(decoded.entries[1].columns, 5);
    EXPECT_EQ(decoded.entries[1].offset, 57u + 1200u);
    EXPECT_EQ(decoded.entries[1].hash, two_tables().entries[1].hash);
}

TEST(FlashLayout, UnusableDirectoriesAreNamed)
{
    struct Case {
        const char* name;
        void (*spoil)(Table_directory&);
        bool fault;
    } cases[] = {
        {"sound", [](Table_directory&) {}, false},
        {"erased flash", [](Table_directory& d) { d.count = 255; }, true},
        {"one table", [](Table_directory& d) { d.count = 1; }, true},
        {"3 rows", [](Table_directory& d) { d.entries[0].rows = 3; }, true},
        {"4 rows", [](Table_directory& d) { d.entries[0].rows = 4; }, false},
        {"1000 rows", [](Table_directory& d) { d.entries[1].rows = 1000, d.entries[1].offset = 57; }, true},
        {"1001 rows", [](Table_directory& d) { d.entries[0].rows = 1001; }, true},
        {"4 columns", [](Table_directory& d) { d.entries[1].columns = 4; }, true},
        {"2 columns", [](Table_directory& d) { d.entries[0].columns = 2; }, true},
        {"rows over the directory", [](Table_directory& d) { d.entries[0].offset = 56; }, true},
        {"rows past the flash end", [](Table_directory& d) { d.entries[1].offset = flash_bytes - 50 * 20 + 1; }, true},
        {"rows up to the flash end", [](Table_directory& d) { d.entries[1].offset = flash_bytes - 50 * 20; }, false},
        {"offset near 4 GiB", [](Table_directory& d) { d.entries[1].offset = 0xFFFFFFF0u; }, true},
    };
    // Each case spoils a fresh copy, so only its own change decides. Table 1's 50 rows of 20 bytes
    // end exactly at byte 4096 from offset 3096 and overrun from 3097. An offset near 4 GiB must
    // fault even though adding the table's length to it would wrap 32 bits.
    for (const Case& c : cases) {
        Table_directory directory = two_tables();
        c.spoil(directory);
        EXPECT_EQ(directory_fault(directory, flash_bytes) != nullptr, c.fault) << c.name;
    }
}

TEST(FlashLayout, RowsAreLittleEndianFloats)
{
    const float row[] = {1.0f, -2.5f, 0.75f};
    std::uint8_t bytes[max_row_bytes] = {};
    // Each float takes four bytes, lowest first, so three values fill the first 12 bytes.
    encode_row(row, 3, bytes);
    const std::uint8_t expected[] = {0, 0, 0x80, 0x3F, 0, 0, 0x20, 0xC0, 0, 0, 0x40, 0x3F};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    float decoded[3];
    decode_row(bytes, 3, decoded);
    // Compared bit for bit, so the round trip must keep each float exactly.
    EXPECT_EQ(std::memcmp(decoded, row, sizeof row), 0);
}
