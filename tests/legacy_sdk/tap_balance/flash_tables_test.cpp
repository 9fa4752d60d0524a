// Tables through camera flash: downloads, writes and the directory, against the
// simulated camera with pages small enough that rows cross them.
#include "tests/legacy_sdk/tap_balance/tap_balance_camera.h"

#include "legacy_sdk/tap_balance/flash_layout.h"

#include <algorithm>
#include <cstring>

namespace {

using tap_balance::TAP_BALANCE_SELECT_20MHZ;
using tap_balance::TAP_BALANCE_SELECT_40MHZ;

// Records each progress callback, in call order, as the row just reached and that table's row
// count.
struct Progress {
    std::vector<std::pair<int, int>> calls;
    // context is the Progress object that was passed when the callback was set.
    static void record(void* context, int row, int rows) { static_cast<Progress*>(context)->calls.push_back({row, rows}); }
};

class Flash_tables : public Tap_balance_camera {};

TEST_F(Flash_tables, BothTablesDownloadAcrossPageEndsWithProgress)
{
    start(small_page_camera(4, 10));
    const auto table_20 = measured_table(10, 4, 0);
    const auto table_40 = measured_table(12, 4, 1);
    set_camera_table(TAP_BALANCE_SELECT_20MHZ, table_20);
    set_camera_table(TAP_BALANCE_SELECT_40MHZ, table_40);
    Progress progress;
    tap_balance.SetPercentCompleteCallback(&Progress::record, &progress);

    ASSERT_TRUE(tap_balance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_20MHZ));
    ASSERT_TRUE(tap_balance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_40MHZ));
    EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_20MHZ, table_20));
    EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_40MHZ, table_40));
    // One call per row over both downloads: the 10 rows of the 20 MHz table, then the 12 of the 40
    // MHz table, each giving the row index and that table's row count.
    ASSERT_EQ(progress.calls.size(), 22u);
    EXPECT_EQ(progress.calls[0], std::make_pair(0, 10));
    EXPECT_EQ(progress.calls[9], std::make_pair(9, 10));
    EXPECT_EQ(progress.calls[21], std::make_pair(11, 12));
    // Row 0 lies at bytes 57 to 76: read byte by byte from page 0 into page 1.
    const auto sent = sim->requests();
    // The read before the page change asks for the single byte at 0x3f, the last byte of page 0.
    // The next request loads page 1, and the one after that reads its offset 0.
    auto at = std::find(sent.begin(), sent.end(), "tb r 3f 1");
    ASSERT_NE(at, sent.end());
    EXPECT_EQ(*(at + 1), "tb g 1");
    EXPECT_EQ(*(at + 2), "tb r 0 1");
}

TEST_F(Flash_tables, LoadDataFromCameraTakesBothTablesWithoutProgress)
{
    // Only the 40 MHz table is replaced here. LoadDataFromCamera must still succeed for both
    // tables and must never call the progress callback that was set just before.
    start(small_page_camera(2, 6));
    const auto table_40 = measured_table(6, 2, 1);
    set_camera_table(TAP_BALANCE_SELECT_40MHZ, table_40);
    Progress progress;
    tap_balance.SetPercentCompleteCallback(&Progress::record, &progress);
    ASSERT_TRUE(tap_balance.LoadDataFromCamera());
    EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_40MHZ, table_40, 2));
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(Flash_tables, DirectoryIsReadEightBytesAtATimeThenTheRest)
{
    start(small_page_camera());
    std::uint8_t hash[20];
    const std::size_t before = sim->requests().size();
    ASSERT_TRUE(tap_balance.GetTableHashFromCamera(TAP_BALANCE_SELECT_40MHZ, hash));
    // The directory is 57 bytes: page 0 is loaded, seven reads of eight bytes cover offsets 0 to
    // 0x37, and one byte is read at 0x38.
    EXPECT_EQ(requests_from(before), (std::vector<std::string>{"tb g 0", "tb r 0 8", "tb r 8 8", "tb r 10 8",
                                                                "tb r 18 8", "tb r 20 8", "tb r 28 8", "tb r 30 8",
                                                                "tb r 38 1"}));
    const auto directory = flash(0, tap_balance::table_directory_bytes);
    // After the one-byte table count, each directory entry is 28 bytes and its hash starts 8 bytes
    // in. The 40 MHz entry is the second, so its hash is at 1 + 28 + 8 = 37.
    EXPECT_EQ(std::memcmp(hash, directory.data() + 1 + 28 + 8, 20), 0);
}

// Each case spoils the directory in flash; the download is refused before any
// row is read, the data counts as invalid and no table is held.
TEST_F(Flash_tables, BadDirectoriesAreRefusedBeforeAnyRowIsRead)
{
    // The count byte is at 0 and the entries start at 1 and 29. Each entry has two-byte rows at
    // +0, two-byte columns at +2 and a four-byte row offset at +4, all little-endian (0xE9 0x03 is
    // 1001). Offsets of 56 (inside the 57-byte directory), 0x0FF0 (past the flash end) and
    // 0xFFFFFFF0 are all refused.
    struct Case {
        const char* name;
        int address;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"erased flash", 0, {0xFF}},
        {"one table", 0, {1}},
        {"3 rows", 1, {3, 0}},
        {"1001 rows", 29, {0xE9, 0x03}},
        {"4 columns", 3, {4, 0}},
        {"2 columns", 31, {2, 0}},
        {"rows over the directory", 5, {56, 0, 0, 0}},
        {"rows past the flash end", 33, {0xF0, 0x0F, 0, 0}},
        {"offset near 4 GiB", 5, {0xF0, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        // A fresh object and a fresh simulated camera for each case, so nothing read or refused in
        // an earlier case carries over.
        oru::TapBalance fresh("camera 0");
        start(small_page_camera(4, 10));
        fresh.SetTextProtocol(&protocol);
        fresh.SetBitsPerPixel(12);
        // The flash write reports 1 when it succeeds.
        ASSERT_EQ(kx_sim_legacy_camera_flash_write(sim->camera(), c.address, c.bytes.data(),
                                                   static_cast<int>(c.bytes.size())),
                  1);
        const std::size_t before = sim->requests().size();
        EXPECT_FALSE(fresh.LoadDataTableFromCamera(TAP_BALANCE_SELECT_20MHZ)) << c.name;
        const auto sent = requests_from(before);
        // No load of page 1 and exactly the eight directory reads together show that no row was
        // requested.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "tb g 1"), 0) << c.name;
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& s) { return s.rfind("tb r", 0) == 0; }),
                  8)
            << c.name;
        std::uint16_t pixel = 7;
        EXPECT_FALSE(fresh.TranslatePixels(1, 1, 4, TAP_BALANCE_SELECT_20MHZ, &pixel)) << c.name;
        EXPECT_FALSE(fresh.Enable(true)) << c.name;
        // Dropping the simulator lets the next case's start build a new camera with unspoiled
        // flash.
        sim.reset();
    }
}

// Rows that do not give the directory's hash are refused: nothing is held for
// that table, while the other table downloads and stays in use.
TEST_F(Flash_tables, RowsThatDoNotMatchTheDirectoryHashAreRefused)
{
    struct Case {
        const char* name;
        int address;
        std::uint8_t byte;
        int damaged;  // the table these rows belong to
    } cases[] = {
        {"first row's level", 57, 0x01, TAP_BALANCE_SELECT_20MHZ},
        {"a gain in the middle", 57 + 5 * 20 + 9, 0x80, TAP_BALANCE_SELECT_20MHZ},
        {"last row of the table", 57 + 9 * 20 + 19, 0x3E, TAP_BALANCE_SELECT_20MHZ},
        {"first row of the 40 MHz table", 57 + 10 * 20, 0x01, TAP_BALANCE_SELECT_40MHZ},
        {"last row of the 40 MHz table", 57 + 19 * 20 + 19, 0x3E, TAP_BALANCE_SELECT_40MHZ},
    };
    for (const Case& c : cases) {
        oru::TapBalance fresh("camera 0");
        start(small_page_camera(4, 10));
        fresh.SetTextProtocol(&protocol);
        fresh.SetBitsPerPixel(12);
        ASSERT_EQ(kx_sim_legacy_camera_flash_write(sim->camera(), c.address, &c.byte, 1), 1);
        // The other table's selection; this holds only because the two selections are 0 and 1.
        const int sound = 1 - c.damaged;
        for (int selection : {TAP_BALANCE_SELECT_20MHZ, TAP_BALANCE_SELECT_40MHZ})
            EXPECT_EQ(fresh.LoadDataTableFromCamera(selection), selection == sound) << c.name << " " << selection;
        EXPECT_TRUE(fresh.TableRefused(c.damaged)) << c.name;
        EXPECT_FALSE(fresh.TableRefused(sound)) << c.name;
        // One sound table is enough to enable, yet translating with the refused table still fails.
        EXPECT_TRUE(fresh.Enable(true)) << c.name;
        std::uint16_t pixel = 7;
        EXPECT_FALSE(fresh.TranslatePixels(1, 1, 4, c.damaged, &pixel)) << c.name;
        EXPECT_TRUE(fresh.TranslatePixels(1, 1, 4, sound, &pixel)) << c.name;
        sim.reset();
    }
}

// A row no measurement gives is read a second time, and then its hash decides.
TEST_F(Flash_tables, ImplausibleRowsAreReadTwiceAndKeptWhenTheHashAgrees)
{
    start(small_page_camera(2, 5));
    auto odd = measured_table(5, 2, 0);
    // A gain of 2.5 gives row 3 a value no measurement gives. The load still succeeds because the
    // row, read twice, matches the directory hash.
    odd.gain[1][3] = 2.5f;
    set_camera_table(TAP_BALANCE_SELECT_20MHZ, odd);
    ASSERT_TRUE(tap_balance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_20MHZ));
    EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_20MHZ, odd, 2));
    const auto sent = sim->requests();
    // Row 3 lies at 57 + 36 = 93 = page 1, offset 0x1d: 12 bytes, one group and four more.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "tb r 1d 8"), 2);
}

TEST_F(Flash_tables, CutRepliesAreReadAgainOnceThenFail)
{
    start(small_page_camera(4, 10));
    // The page load and the first read are cut short ("tb"): the read is tried again.
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim->camera(), 9, KX_SIM_LEGACY_FAULT_SHORT_REPLY, 0, 2), 1);
    std::uint8_t hash[20];
    EXPECT_TRUE(tap_balance.GetTableHashFromCamera(TAP_BALANCE_SELECT_20MHZ, hash));
    // With page 0 in memory, both tries of the first read are cut.
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim->camera(), 9, KX_SIM_LEGACY_FAULT_SHORT_REPLY, 0, 2), 1);
    EXPECT_FALSE(tap_balance.GetTableHashFromCamera(TAP_BALANCE_SELECT_20MHZ, hash));
}

// The tables held go back to flash: directory, hashes and every row, pages
// saved before the next is loaded, so a fresh object downloads them again.
TEST_F(Flash_tables, WrittenTablesDownloadAgain)
{
    start(small_page_camera(4, 10));
    const auto table_20 = measured_table(7, 4, 0);
    const auto table_40 = measured_table(9, 4, 1);
    set_camera_table(TAP_BALANCE_SELECT_20MHZ, table_20);
    set_camera_table(TAP_BALANCE_SELECT_40MHZ, table_40);
    ASSERT_TRUE(tap_balance.LoadDataFromCamera());
    // Erase the flash, then write the held tables back.
    const std::vector<std::uint8_t> erased(64 * 64, 0xFF);
    ASSERT_EQ(kx_sim_legacy_camera_flash_write(sim->camera(), 0, erased.data(), static_cast<int>(erased.size())), 1);
    ASSERT_TRUE(tap_balance.WriteDataToCamera());

    tap_balance::Table_directory expected;
    expected.count = 2;
    // Each entry gives rows, columns, first-row offset and hash: 7 rows of 5 columns at 57, then 9
    // rows after 7 × 20 bytes, at 197.
    expected.entries[0] = {7, 5, 57, tap_balance::table_hash(table_20)};
    expected.entries[1] = {9, 5, 57 + 7 * 20, tap_balance::table_hash(table_40)};
    const auto directory = tap_balance::encode_directory(expected);
    EXPECT_EQ(flash(0, 57), std::vector<std::uint8_t>(directory.begin(), directory.end()));
    std::vector<std::uint8_t> rows;
    for (const auto* table : {&table_20, &table_40}) {
        for (int row = 0; row < table->num_rows; ++row) {
            // Each row is the mV followed by the four tap gains, encoded into 20 bytes in that
            // order.
            float values[5] = {table->mV[row], table->gain[0][row], table->gain[1][row], table->gain[2][row],
                               table->gain[3][row]};
            std::uint8_t bytes[20];
            tap_balance::encode_row(values, 5, bytes);
            rows.insert(rows.end(), bytes, bytes + 20);
        }
    }
    EXPECT_EQ(flash(57, static_cast<int>(rows.size())), rows);

    // A new object holds no tables, so its load reads everything back from the flash just written.
    oru::TapBalance fresh("camera 0");
    fresh.SetTextProtocol(&protocol);
    fresh.SetBitsPerPixel(12);
    ASSERT_TRUE(fresh.LoadDataFromCamera());
}

TEST_F(Flash_tables, WritesWithoutRepliesAreReported)
{
    start(small_page_camera(2, 6));
    ASSERT_TRUE(tap_balance.LoadDataFromCamera());
    // With replies suppressed, the write must return false.
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim->camera(), 9, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 1000), 1);
    EXPECT_FALSE(tap_balance.WriteDataToCamera());
}

TEST_F(Flash_tables, RowsOutsideTheTableOrFlashAreRefused)
{
    start(small_page_camera(2, 6, 4));
    ASSERT_TRUE(tap_balance.SelectTable(TAP_BALANCE_SELECT_20MHZ));
    int rows = 0;
    int taps = 0;
    ASSERT_TRUE(tap_balance.GetTableConfig(&rows, &taps));
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(taps, 2);
    float mV = -1.0f;
    // Row 5 is the last of the six rows.
    EXPECT_TRUE(tap_balance.GetTableData(5, &mV, nullptr, nullptr));
    EXPECT_EQ(mV, 2000.0f);
    EXPECT_FALSE(tap_balance.GetTableData(6, &mV, nullptr, nullptr));
    EXPECT_FALSE(tap_balance.GetTableData(-1, &mV, nullptr, nullptr));
    // Asking for four gains from a two-tap table is refused even at a valid row.
    EXPECT_FALSE(tap_balance.GetTableData(0, &mV, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(tap_balance.SetTableData(6, 1.0f, 1.0f, 1.0f));
    // A table that would end past the 4 pages of 64 bytes.
    EXPECT_TRUE(tap_balance.SetTableConfig(20, 2));
    EXPECT_FALSE(tap_balance.SetTableData(19, 1.0f, 1.0f, 1.0f));
    // Pages are numbered 0 to 3, so 4 and -1 are both outside.
    EXPECT_FALSE(tap_balance.ReadPageFromFlash(4));
    EXPECT_FALSE(tap_balance.WritePageToFlash(-1));
    // Fewer than four rows is refused as a shape, and so are three taps.
    EXPECT_FALSE(tap_balance.SetTableConfig(3, 2));
    EXPECT_FALSE(tap_balance.SetTableConfig(10, 3));
}

TEST_F(Flash_tables, FlashGeometryFailuresMarkTheDataFaulty)
{
    start(small_page_camera());
    // Without replies, SelectTable cannot learn the flash geometry. It fails and marks the data
    // faulty, which then blocks enabling.
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim->camera(), 9, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 2), 1);
    EXPECT_FALSE(tap_balance.SelectTable(TAP_BALANCE_SELECT_20MHZ));
    EXPECT_TRUE(tap_balance.GetDataFault());
    EXPECT_FALSE(tap_balance.Enable(true));
    EXPECT_FALSE(tap_balance.IsEnabled());
}

// The factory test writes and reads back every page there is, and only those,
// and returns to its caller.
TEST_F(Flash_tables, FlashTestTouchesOnlyExistingPagesAndReturns)
{
    start(small_page_camera(2, 4, 3));
    EXPECT_TRUE(tap_balance.FlashTest());
    const auto sent = sim->requests();
    // No request loads or saves page 3, which this camera does not have.
    for (const char* beyond : {"tb g 3", "tb s 3"})
        EXPECT_EQ(std::count(sent.begin(), sent.end(), beyond), 0) << beyond;
    // Page 2, the last page, is saved exactly once.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "tb s 2"), 1);
    // All three pages end up holding 0xAA, the last pattern written.
    EXPECT_EQ(flash(0, 3 * 64), std::vector<std::uint8_t>(3 * 64, 0xAA));
}

}  // namespace
