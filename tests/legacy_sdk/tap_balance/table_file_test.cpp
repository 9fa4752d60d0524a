/*
 * Checks the tap-balance table files. format_user_file writes a line of 20 hash bytes in decimal,
 * a line with rows and taps, and one line per row of mV and four gains with seven decimals.
 * parse_user_file and parse_master_file read these back into a table with full-size LUTs, or
 * report which part failed and how many of its values were read. The rules that pick a selection
 * from a file name and that build user file names are checked too.
 */
#include "legacy_sdk/tap_balance/table_file.h"

#include "tests/legacy_sdk/tap_balance/scratch_files.h"

#include <gtest/gtest.h>

#include <string>

using namespace tap_balance;

namespace {

TapBalanceTable sample_table(int taps)
{
    // Tap t's gains come from row t of gains, taken only for the taps asked.
    const float mV[] = {0.0f, 500.0f, 1000.5f, 2000.0f};
    const float gains[4][4] = {
        {1.0f, 1.01f, 0.995f, 1.25f}, {0.9f, 1.0f, 1.125f, 0.5f}, {1.5f, 0.25f, 0.75f, 1.0f}, {0.125f, 1.875f, 1.0f, 0.3f}};
    TapBalanceTable table = make_table(4, taps, 4096);
    for (int row = 0; row < 4; ++row) {
        table.mV[row] = mV[row];
        for (int tap = 0; tap < taps; ++tap)
            table.gain[tap][row] = gains[tap][row];
    }
    return table;
}

// The hash lines come from an independent SHA-1 of the counts and columns.
const char* const two_tap_file =
    "218 232 71 17 48 144 210 193 126 52 172 167 183 194 1 176 213 222 144 84\n"
    "4 2\n"
    "0.0000000 1.0000000 0.9000000 0 0\n"
    "500.0000000 1.0100000 1.0000000 0 0\n"
    "1000.5000000 0.9950000 1.1250000 0 0\n"
    "2000.0000000 1.2500000 0.5000000 0 0\n";

const char* const four_tap_file =
    "96 72 163 182 136 53 226 172 199 165 54 248 112 141 48 65 147 149 247 154\n"
    "4 4\n"
    "0.0000000 1.0000000 0.9000000 1.5000000 0.1250000\n"
    "500.0000000 1.0100000 1.0000000 0.2500000 1.8750000\n"
    "1000.5000000 0.9950000 1.1250000 0.7500000 1.0000000\n"
    "2000.0000000 1.2500000 0.5000000 1.0000000 0.3000000\n";

void expect_same_rows(const TapBalanceTable& read, const TapBalanceTable& written)
{
    EXPECT_EQ(read.num_rows, written.num_rows);
    EXPECT_EQ(read.num_taps, written.num_taps);
    EXPECT_EQ(read.mV, written.mV);
    // All four gain columns are compared, unused ones included.
    for (int tap = 0; tap < 4; ++tap)
        EXPECT_EQ(read.gain[tap], written.gain[tap]) << "tap " << tap;
}

}  // namespace

TEST(TableFile, UserFileBytesOfTwoAndFourTapTables)
{
    EXPECT_EQ(format_user_file(sample_table(2)), two_tap_file);
    EXPECT_EQ(format_user_file(sample_table(4)), four_tap_file);
}

TEST(TableFile, UserFileReadsBackWithItsHash)
{
    for (int taps : {2, 4}) {
        TapBalanceTable written = sample_table(taps);
        // The table read keeps the hash from the file's first line and gets one LUT of 4096
        // entries per tap.
        Parsed_file parsed = parse_user_file(format_user_file(written), 4096);
        ASSERT_EQ(parsed.fault, File_fault::none);
        expect_same_rows(parsed.table, written);
        EXPECT_EQ(parsed.table.hash, table_hash(written));
        EXPECT_EQ(parsed.table.lut.size(), static_cast<std::size_t>(taps));
        EXPECT_EQ(parsed.table.lut[0].size(), 4096u);
    }
}

TEST(TableFile, WhiteSpaceOfAnyKindSeparatesNumbers)
{
    std::string crlf;
    // Every newline becomes CRLF and every space becomes a tab.
    for (const char* c = two_tap_file; *c; ++c)
        crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c == ' ' ? '\t' : *c);
    // Text after the last row is not read.
    Parsed_file parsed = parse_user_file(crlf + "trailing words are not read\n", 4096);
    ASSERT_EQ(parsed.fault, File_fault::none);
    expect_same_rows(parsed.table, sample_table(2));
}

// A value that seven decimals cannot hold comes back changed, so its rows no
// longer give the hash on the file's first line.
TEST(TableFile, ValuesFinerThanSevenDecimalsChangeTheHash)
{
    TapBalanceTable written = sample_table(2);
    // Seven decimals print 1e-8 as 0.0000000, so it reads back as 0.
    written.gain[1][2] = 1.0e-8f;
    Parsed_file parsed = parse_user_file(format_user_file(written), 4096);
    ASSERT_EQ(parsed.fault, File_fault::none);
    EXPECT_EQ(parsed.table.gain[1][2], 0.0f);
    // The hash kept is the file's, made from the value before printing, so recomputing it from the
    // rows read gives a different one.
    EXPECT_EQ(parsed.table.hash, table_hash(written));
    EXPECT_NE(table_hash(parsed.table), parsed.table.hash);
}

TEST(TableFile, CorruptUserFilesAreRefused)
{
    const std::string hash = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n";
    const std::string row = "100.0 1.0 1.0 0 0\n";
    const std::string four_rows = row + row + row + row;
    struct Case {
        const char* name;
        std::string text;
        File_fault fault;
        // values counts the numbers read in the part that failed: the hash line, the size line or
        // the failing row. A shape fault has already read both sizes. nan and inf are read as
        // numbers, so all five values of their row count before the row is refused. 100,5 is a
        // number with a tail, so its row fails at the first value.
        int values;
    } cases[] = {
        {"empty", "", File_fault::hash_values, 0},
        {"short hash line", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19", File_fault::hash_values, 19},
        {"hash byte above 255", "1 2 3 256 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n4 2\n" + four_rows,
         File_fault::hash_values, 3},
        {"negative hash byte", "-1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n4 2\n" + four_rows,
         File_fault::hash_values, 0},
        {"word in the hash", "1 2 x 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n4 2\n" + four_rows,
         File_fault::hash_values, 2},
        {"size line of one value", hash + "4", File_fault::size_values, 1},
        {"size too large for an int", hash + "4294967300 2\n" + four_rows, File_fault::size_values, 0},
        {"decimal size", hash + "4.5 2\n" + four_rows, File_fault::size_values, 0},
        {"3 rows", hash + "3 2\n" + row + row + row, File_fault::shape, 2},
        {"1001 rows", hash + "1001 2\n" + four_rows, File_fault::shape, 2},
        {"negative rows", hash + "-4 2\n" + four_rows, File_fault::shape, 2},
        {"3 taps", hash + "4 3\n" + four_rows, File_fault::shape, 2},
        {"1 tap", hash + "4 1\n" + four_rows, File_fault::shape, 2},
        {"fewer rows than told", hash + "5 2\n" + four_rows, File_fault::row_values, 0},
        {"row of four values", hash + "4 2\n" + row + row + row + "100.0 1.0 1.0 0\n", File_fault::row_values, 4},
        {"number with a tail", hash + "4 2\n" + row + "100.0 1.0x 1.0 0 0\n" + row + row, File_fault::row_values, 1},
        {"not a number", hash + "4 2\n" + row + "nan 1.0 1.0 0 0\n" + row + row, File_fault::row_values, 5},
        {"infinite gain", hash + "4 2\n" + row + "100 inf 1.0 0 0\n" + row + row, File_fault::row_values, 5},
        {"comma decimals", hash + "4 2\n" + row + "100,5 1,0 1,0 0 0\n" + row + row, File_fault::row_values, 0},
    };
    for (const Case& c : cases) {
        Parsed_file parsed = parse_user_file(c.text, 4096);
        EXPECT_EQ(parsed.fault, c.fault) << c.name;
        EXPECT_EQ(parsed.values, c.values) << c.name;
    }
}

TEST(TableFile, MasterFileHasNoHashLineAndGetsTheHashOfItsRows)
{
    // Master files start at the size line, and the hash is computed from the rows read.
    Parsed_file parsed = parse_master_file("4 2\n0 1 0.9 0 0\n500 1.01 1 0 0\n1000.5 0.995 1.125 0 0\n2000 1.25 0.5 0 0\n", 4096);
    ASSERT_EQ(parsed.fault, File_fault::none);
    expect_same_rows(parsed.table, sample_table(2));
    EXPECT_EQ(parsed.table.hash, table_hash(sample_table(2)));

    struct Case {
        const char* name;
        const char* text;
        File_fault fault;
        int values;
    } refused[] = {
        {"size line of one value", "4\n", File_fault::size_values, 1},
        // Read as doubles, kept as floats: 1e39 would become infinity.
        {"mV beyond float range", "4 2\n0 1 1 1 1\n1000 1 1 1 1\n2000 1 1 1 1\n1e39 1 1 1 1\n", File_fault::row_values,
         5},
    };
    for (const Case& c : refused) {
        Parsed_file parsed = parse_master_file(c.text, 4096);
        EXPECT_EQ(parsed.fault, c.fault) << c.name;
        EXPECT_EQ(parsed.values, c.values) << c.name;
    }
}

TEST(TableFile, NumbersIgnoreTheProcessLocale)
{
    Comma_locale comma;
    // Systems without such a locale skip the test rather than pass it unchecked.
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma on this system";
    EXPECT_EQ(format_user_file(sample_table(4)), four_tap_file);
    Parsed_file parsed = parse_user_file(two_tap_file, 4096);
    ASSERT_EQ(parsed.fault, File_fault::none);
    expect_same_rows(parsed.table, sample_table(2));
}

TEST(TableFile, SelectionFollowsTheFileName)
{
    struct Case {
        const char* name;
        int selection;
    } cases[] = {
        {"oru_Q27_1_20MHz.txt", TAP_BALANCE_SELECT_20MHZ}, {"CameraTable_40MHz.txt", TAP_BALANCE_SELECT_40MHZ},
        {"40MHz_and_20MHz", TAP_BALANCE_SELECT_20MHZ},     {"table_20mhz.txt", -1},
        {"", -1},
    };
    // Case matters: a lowercase mhz selects nothing, and an empty name also gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(selection_of_file(c.name), c.selection) << c.name;
}

TEST(TableFile, UserFileNamesHoldNoPathOrReservedCharacters)
{
    // Names are oru_, the model, the serial and the frequency joined by underscores, followed by
    // .txt; spaces and dots stay as they are.
    EXPECT_EQ(user_file_name("Q27", "A1234", TAP_BALANCE_SELECT_20MHZ), "oru_Q27_A1234_20MHz.txt");
    EXPECT_EQ(user_file_name("M613 v2", "x", TAP_BALANCE_SELECT_40MHZ), "oru_M613 v2_x_40MHz.txt");
    EXPECT_EQ(user_file_name("../..\\Q:27", "a/b*?\"<>|\x01", TAP_BALANCE_SELECT_20MHZ),
              "oru_.._.._Q_27_a_b________20MHz.txt");
}
