// The page in camera memory when a page exchange fails: the camera may have
// carried out a request whose reply was lost, came late or came cut short.
// One table of cases on a 2-tap camera with 200 rows per table in pages of
// 1024 bytes (row 0 on page 0, row 80 across pages 0 and 1, row 100 on page
// 1). After the fault every row read answers its own row or fails, and the
// flash holds each row as it was or as a write that answered true left it.
#include "tests/legacy_sdk/tap_balance/tap_balance_camera.h"

#include "legacy_sdk/tap_balance/flash_layout.h"

#include <array>
#include <map>
#include <set>

namespace {

using tap_balance::TAP_BALANCE_SELECT_20MHZ;
using tap_balance::TAP_BALANCE_SELECT_40MHZ;

constexpr int rows = 200;
constexpr int row_bytes = 12;
constexpr int page_size = 1024;
constexpr int flash_pages = 16;

using Row = std::array<std::uint8_t, row_bytes>;

Row row_of(float mV, float gain1, float gain2)
{
    const float values[3] = {mV, gain1, gain2};
    Row bytes;
    tap_balance::encode_row(values, 3, bytes.data());
    return bytes;
}

enum class Before {
    page_1_loaded,   // row 100 read
    page_1_written,  // row 100 read, then written without saving
};

enum class Faulted_call {
    load_page_0,  // GetTableData(row 0)
    clear_page,   // ClearPageInMemory
    save_page,    // SaveCurrentPage, as the camera's WriteCurrentPageToFlash
    write_row_80, // SetTableData(row 80): page 0 loaded, then byte by byte
};

struct Page_case {
    const char* name;
    Before before;
    Faulted_call call;
    int fault;  // KX_SIM_LEGACY_FAULT_*
    int times;
    int answered_first;   // text replies that come right before the fault
    const char* faulted;  // the request whose reply the fault hits
    bool call_fails;
};

constexpr Page_case page_cases[] = {
    {"page_load_lost", Before::page_1_loaded, Faulted_call::load_page_0, KX_SIM_LEGACY_FAULT_NO_REPLY, 1, 0, "tb g 0", true},
    {"page_load_late", Before::page_1_loaded, Faulted_call::load_page_0, KX_SIM_LEGACY_FAULT_LATE, 1, 0, "tb g 0", true},
    {"page_load_truncated", Before::page_1_loaded, Faulted_call::load_page_0, KX_SIM_LEGACY_FAULT_TRUNCATED, 1, 0,
     "tb g 0", true},
    // A reply, whatever it holds, says the camera took the command: rows answer right.
    {"page_load_reply_short", Before::page_1_loaded, Faulted_call::load_page_0, KX_SIM_LEGACY_FAULT_SHORT_REPLY, 1, 0,
     "tb g 0", false},
    {"page_load_after_writes_lost", Before::page_1_written, Faulted_call::load_page_0, KX_SIM_LEGACY_FAULT_NO_REPLY, 1,
     1, "tb g 0", true},
    {"page_clear_lost", Before::page_1_loaded, Faulted_call::clear_page, KX_SIM_LEGACY_FAULT_NO_REPLY, 1, 0, "tb p c",
     true},
    {"page_clear_late", Before::page_1_loaded, Faulted_call::clear_page, KX_SIM_LEGACY_FAULT_LATE, 1, 0, "tb p c", true},
    {"page_save_lost_twice", Before::page_1_written, Faulted_call::save_page, KX_SIM_LEGACY_FAULT_NO_REPLY, 2, 0,
     "tb s 1", true},
    {"page_save_truncated_twice", Before::page_1_written, Faulted_call::save_page, KX_SIM_LEGACY_FAULT_TRUNCATED, 2, 0,
     "tb s 1", true},
    // "tb g 0", then the first three bytes of row 80 are answered and the fourth never.
    {"row_write_lost", Before::page_1_loaded, Faulted_call::write_row_80, KX_SIM_LEGACY_FAULT_NO_REPLY, 3, 4,
     "tb w 3fc 42", true},
};

class Flash_page_faults : public Tap_balance_camera, public ::testing::WithParamInterface<Page_case> {
protected:
    void SetUp() override
    {
        kx_sim_legacy_camera_config config = Simulated_camera::usb_config();
        config.taps = 2;
        config.tap_table_rows = rows;
        config.flash_page_size = page_size;
        config.flash_pages = flash_pages;
        start(config);
        const tap_balance::TapBalanceTable table = measured_table(rows, 2, 0);
        set_camera_table(TAP_BALANCE_SELECT_20MHZ, table);
        set_camera_table(TAP_BALANCE_SELECT_40MHZ, measured_table(rows, 2, 1));
        flash_before_ = flash(0, page_size * flash_pages);
        for (int row = 0; row < rows; ++row)
            allowed_[row].insert(row_of(table.mV[row], table.gain[0][row], table.gain[1][row]));
        ASSERT_TRUE(tap_balance.SelectTable(TAP_BALANCE_SELECT_20MHZ));
        int table_rows = 0, taps = 0;
        ASSERT_TRUE(tap_balance.GetTableConfig(&table_rows, &taps));
        ASSERT_EQ(table_rows, rows);
    }

    // A write that answered true may stand in flash for its row.
    bool write(int row, float mV, float gain1, float gain2)
    {
        if (!tap_balance.SetTableData(row, mV, gain1, gain2))
            return false;
        allowed_[row].insert(row_of(mV, gain1, gain2));
        return true;
    }

    // A read that answers true answers its own row as flash holds it.
    bool read(int row)
    {
        float mV = -1.0f, gain1 = -1.0f, gain2 = -1.0f;
        if (!tap_balance.GetTableData(row, &mV, &gain1, &gain2))
            return false;
        EXPECT_TRUE(allowed_[row].count(row_of(mV, gain1, gain2)) == 1)
            << "row " << row << " answered mV " << mV << ", gains " << gain1 << " and " << gain2;
        return true;
    }

    bool faulted_call()
    {
        switch (GetParam().call) {
        case Faulted_call::load_page_0:
            return read(0);
        case Faulted_call::clear_page:
            return tap_balance.ClearPageInMemory();
        case Faulted_call::save_page:
            return tap_balance.SaveCurrentPage();
        case Faulted_call::write_row_80:
            return write(80, 123.0f, 0.5f, 0.25f);
        }
        return false;
    }

    // The tb request the camera received after answered_first others from first on.
    std::string faulted_request(std::size_t first)
    {
        int seen = 0;
        for (const std::string& request : requests_from(first)) {
            if (request.rfind("tb ", 0) == 0 && seen++ == GetParam().answered_first)
                return request;
        }
        return "";
    }

    // Each row of the 20 MHz table as it was or as an answered write left it;
    // every other byte of the flash as it was.
    void expect_flash_holds_only_answered_rows()
    {
        const std::vector<std::uint8_t> now = flash(0, page_size * flash_pages);
        ASSERT_EQ(now.size(), flash_before_.size());
        const int first = tap_balance::table_directory_bytes;
        const int end = first + rows * row_bytes;
        for (int row = 0; row < rows; ++row) {
            Row held;
            std::copy_n(now.begin() + first + row * row_bytes, row_bytes, held.begin());
            EXPECT_TRUE(allowed_[row].count(held) == 1) << "flash row " << row << " was overwritten";
        }
        int changed_elsewhere = 0;
        for (int address = 0; address < static_cast<int>(now.size()); ++address)
            changed_elsewhere += (address < first || address >= end) && now[address] != flash_before_[address];
        EXPECT_EQ(changed_elsewhere, 0);
    }

    std::vector<std::uint8_t> flash_before_;
    std::map<int, std::set<Row>> allowed_;
};

TEST_P(Flash_page_faults, RowsAnswerRightOrFailAndFlashTakesOnlyAnsweredRows)
{
    const Page_case& row = GetParam();
    ASSERT_TRUE(read(100));
    if (row.before == Before::page_1_written) {
        ASSERT_TRUE(write(100, 1000.0f, 1.1f, 0.6f));
    }
    const std::size_t first = sim->requests().size();
    if (row.answered_first > 0) {
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim->camera(), 9, KX_SIM_LEGACY_FAULT_DELAY, 0, row.answered_first),
                  1);
    }
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim->camera(), 9, row.fault, 0, row.times), 1);
    EXPECT_EQ(faulted_call(), !row.call_fails);
    EXPECT_EQ(faulted_request(first), row.faulted);

    // The row's page saved: its own bytes, and no other page's.
    const bool rewritten = write(100, 1500.0f, 1.05f, 0.95f);
    const bool saved = tap_balance.SaveCurrentPage();
    if (rewritten && saved)
        allowed_[100] = {row_of(1500.0f, 1.05f, 0.95f)};
    expect_flash_holds_only_answered_rows();
    for (int again : {100, 101, 99, 90, 80, 0, 100})
        read(again);

    // Once a load answers, rows and saves answer again.
    EXPECT_TRUE(read(0));
    ASSERT_TRUE(write(100, 1600.0f, 1.0f, 0.9f));
    ASSERT_TRUE(tap_balance.SaveCurrentPage());
    allowed_[100] = {row_of(1600.0f, 1.0f, 0.9f)};
    expect_flash_holds_only_answered_rows();
    EXPECT_TRUE(read(100));
}

INSTANTIATE_TEST_SUITE_P(Table, Flash_page_faults, ::testing::ValuesIn(page_cases),
                         [](const ::testing::TestParamInfo<Page_case>& info) { return std::string(info.param.name); });

}  // namespace
