// Tables in per-user and master files, read and written by TapBalance, and
// checked against the simulated camera's table hashes.
#include "tests/legacy_sdk/support/captured_log.h"
#include "tests/legacy_sdk/tap_balance/scratch_files.h"
#include "tests/legacy_sdk/tap_balance/tap_balance_camera.h"

#include "legacy_sdk/tap_balance/table_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using tap_balance::TAP_BALANCE_SELECT_20MHZ;
using tap_balance::TAP_BALANCE_SELECT_40MHZ;

// The camera's factory table: rows levels evenly from 0 to 2000 mV, every gain 1.
tap_balance::TapBalanceTable factory_table(int rows, int taps)
{
    std::vector<float> mV;
    for (int row = 0; row < rows; ++row)
        mV.push_back(2000.0f * static_cast<float>(row) / static_cast<float>(rows - 1));
    return table_of(mV, std::vector<Gain_line>(static_cast<std::size_t>(taps), {1.0f, 0.0f}));
}

class Table_files : public Tap_balance_camera {
protected:
    // A 2-tap camera of 5-row tables, named M613 A1234.
    void start_named()
    {
        start(small_page_camera(2, 5));
        tap_balance.SetCameraModel("M613");
        tap_balance.SetSerialNumber("A1234");
    }

    // The 20 MHz table downloaded and written to its file.
    void write_file_of_download()
    {
        ASSERT_TRUE(tap_balance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_20MHZ));
        ASSERT_TRUE(tap_balance.SelectTable(TAP_BALANCE_SELECT_20MHZ));
        ASSERT_TRUE(tap_balance.WriteDataToFile());
    }

    void start_with_written_file()
    {
        start_named();
        write_file_of_download();
    }

    // The file as it must be: the camera's hash of the table in decimals, "rows taps", rows.
    std::string expected_file()
    {
        const auto directory = flash(0, tap_balance::table_directory_bytes);
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += (i ? " " : "") + std::to_string(directory[9 + i]);
        text += "\n5 2\n";
        for (int row = 0; row < 5; ++row) {
            char line[64];
            std::snprintf(line, sizeof line, "%.7f %.7f %.7f 0 0\n", 500.0 * row, 1.0, 1.0);
            text += line;
        }
        return platform_lines(text);
    }

    // A second object on the same camera, as a later connection would make.
    std::unique_ptr<oru::TapBalance> reconnect()
    {
        auto fresh = std::make_unique<oru::TapBalance>("camera 0");
        fresh->SetTextProtocol(&protocol);
        fresh->SetBitsPerPixel(12);
        return fresh;
    }

    Scratch_app_data app_data;
    Captured_log log;
    const std::string file_name = "oru_M613_A1234_20MHz.txt";
};

TEST_F(Table_files, WrittenFileHasExactBytesAndReloadsVerified)
{
    start_with_written_file();
    EXPECT_EQ(tap_balance.UserFileName(TAP_BALANCE_SELECT_20MHZ), file_name);
    EXPECT_EQ(file_bytes(app_data.user_file(file_name)), expected_file());
    auto fresh = reconnect();
    ASSERT_TRUE(fresh->LoadDataFromFile(file_name.c_str(), true));
    EXPECT_TRUE(::translates_like(*fresh, TAP_BALANCE_SELECT_20MHZ, factory_table(5, 2), 2));
}

TEST_F(Table_files, FilesAreWrittenAndReadTheSameUnderACommaLocale)
{
    start_named();
    const std::string expected = expected_file();
    Comma_locale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma on this system";
    write_file_of_download();
    EXPECT_EQ(file_bytes(app_data.user_file(file_name)), expected);
    EXPECT_TRUE(reconnect()->LoadDataFromFile(file_name.c_str(), true));
}

// Under verification the camera's hash, the file's hash line and the hash of
// the file's rows must agree; without it any well-formed file is taken.
TEST_F(Table_files, VerificationRefusesForeignHashesAndEditedRows)
{
    start_with_written_file();
    const std::string path = app_data.user_file(file_name);
    const std::string written = file_bytes(path);
    struct Case {
        const char* name;
        std::string text;
        bool loads_unverified;
    } cases[] = {
        {"one hash byte differs", "0" + written.substr(written.find(' ')), true},
        {"a row edited by hand", written.substr(0, written.rfind("2000.0000000")) + "2000.5" +
                                     written.substr(written.rfind("2000.0000000") + 12), true},
    };
    for (const Case& c : cases) {
        write_file(path, c.text);
        auto fresh = reconnect();
        EXPECT_FALSE(fresh->LoadDataFromFile(file_name.c_str(), true)) << c.name;
        std::uint16_t pixel = 1;
        EXPECT_FALSE(fresh->TranslatePixels(1, 1, 2, TAP_BALANCE_SELECT_20MHZ, &pixel)) << c.name;
        EXPECT_FALSE(fresh->GetDataFault()) << c.name;
        EXPECT_EQ(fresh->LoadDataFromFile(file_name.c_str(), false), c.loads_unverified) << c.name;
    }
}

// A file that is refused leaves the table held before it exactly as it was.
TEST_F(Table_files, RefusedFilesLeaveTheHeldTableUnchanged)
{
    start_with_written_file();
    const std::string path = app_data.user_file(file_name);
    const std::string written = file_bytes(path);
    const std::string hash_line = written.substr(0, written.find('\n') + 1);
    const std::string row = "100.0 1.5 1.5 0 0\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"short hash line", "1 2 3\n"},
        {"size line of one value", hash_line + "5\n"},
        {"3 rows", hash_line + "3 2\n" + row + row + row},
        {"1001 rows", hash_line + "1001 2\n" + row + row + row + row},
        {"3 taps", hash_line + "4 3\n" + row + row + row + row},
        {"fewer rows than told", hash_line + "5 2\n" + row + row + row + row},
        {"row of four values", hash_line + "4 2\n" + row + row + row + "100.0 1.5 1.5 0\n"},
        {"not a number", hash_line + "4 2\n" + row + row + row + "nan 1.5 1.5 0 0\n"},
        {"comma decimals", hash_line + "4 2\n" + row + row + row + "100,0 1,5 1,5 0 0\n"},
    };
    for (const Case& c : cases) {
        write_file(path, c.text);
        EXPECT_FALSE(tap_balance.LoadDataFromFile(file_name.c_str(), false)) << c.name;
        EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_20MHZ, factory_table(5, 2), 2)) << c.name;
    }
    EXPECT_FALSE(tap_balance.LoadDataFromFile("oru_M613_A1234_missing_20MHz.txt", false));
    write_file(app_data.user_file("oru_M613_A1234.txt"), written);
    EXPECT_FALSE(tap_balance.LoadDataFromFile("oru_M613_A1234.txt", false));
    EXPECT_FALSE(tap_balance.LoadDataFromFile(nullptr, false));
    EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_20MHZ, factory_table(5, 2), 2));
}

TEST_F(Table_files, ACameraThatCannotTellItsHashMarksTheDataFaulty)
{
    start_with_written_file();
    auto fresh = reconnect();
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim->camera(), 9, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 100), 1);
    EXPECT_FALSE(fresh->LoadDataFromFile(file_name.c_str(), true));
    EXPECT_TRUE(fresh->GetDataFault());
    EXPECT_FALSE(fresh->Enable(true));
    EXPECT_FALSE(fresh->IsEnabled());
}

// Without a folder to write in, writing fails: nothing lands anywhere else.
TEST_F(Table_files, AFolderThatCannotBeMadeFailsTheWrite)
{
    start_named();
    ASSERT_TRUE(tap_balance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_20MHZ));
    ASSERT_TRUE(tap_balance.SelectTable(TAP_BALANCE_SELECT_20MHZ));
    const std::string blocker = platform::join_path(app_data.root(), "blocker");
    write_file(blocker, "a file, not a folder");
    platform::set_local_app_data_override(blocker);
    EXPECT_FALSE(tap_balance.WriteDataToFile());
    EXPECT_FALSE(tap_balance.LoadDataFromFile(file_name.c_str(), false));
    platform::set_local_app_data_override(app_data.root());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(app_data.root()), std::filesystem::directory_iterator()),
              1);
}

// A rewrite goes to a new file renamed over the old one: a reader that had the
// file open reads the old file whole, and whoever opens it next reads the old
// file or the new one whole. A refused rename (a folder in the file's place
// here; on Windows also a file another program holds open) fails the save with
// one error line and leaves no new file behind.
TEST_F(Table_files, ARewriteShowsReadersTheOldFileOrTheNewOneWhole)
{
    start_named();
    const std::string path = app_data.user_file(file_name);
    const std::string old_file = "an older file of this table";
    ASSERT_TRUE(platform::create_directories(platform::join_path(app_data.root(), "ORU")));
    write_file(path, old_file);
    const auto folder_entries = [&] {
        return std::distance(std::filesystem::directory_iterator(platform::join_path(app_data.root(), "ORU")),
                             std::filesystem::directory_iterator());
    };
    const auto failed_writes = [&] { return log.with_text("***ERROR***: writing " + path + " failed").size(); };
    {
        std::ifstream held(path, std::ios::binary);
        ASSERT_TRUE(held.is_open());
        ASSERT_TRUE(tap_balance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_20MHZ));
        ASSERT_TRUE(tap_balance.SelectTable(TAP_BALANCE_SELECT_20MHZ));
        const bool saved = tap_balance.WriteDataToFile();
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), std::istreambuf_iterator<char>()), old_file);
        EXPECT_EQ(file_bytes(path), saved ? expected_file() : old_file);
        EXPECT_EQ(failed_writes(), saved ? 0u : 1u);
        EXPECT_EQ(folder_entries(), 1);
    }
    ASSERT_TRUE(tap_balance.WriteDataToFile());
    EXPECT_EQ(file_bytes(path), expected_file());

    std::filesystem::remove(path);
    ASSERT_TRUE(platform::create_directories(path));
    const std::size_t failed_before = failed_writes();
    EXPECT_FALSE(tap_balance.WriteDataToFile());
    EXPECT_EQ(failed_writes(), failed_before + 1);
    EXPECT_TRUE(platform::is_directory(path));
    EXPECT_EQ(folder_entries(), 1);
}

// Model and serial texts become a plain file name in the per-user folder;
// names with a path are refused.
TEST_F(Table_files, FileNamesStayInsideThePerUserFolder)
{
    start(small_page_camera(2, 5));
    tap_balance.SetCameraModel("../../M613");
    tap_balance.SetSerialNumber("C:\\A1234");
    ASSERT_TRUE(tap_balance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_40MHZ));
    ASSERT_TRUE(tap_balance.SelectTable(TAP_BALANCE_SELECT_40MHZ));
    ASSERT_TRUE(tap_balance.WriteDataToFile());
    const std::string name = "oru_.._.._M613_C__A1234_40MHz.txt";
    EXPECT_EQ(tap_balance.UserFileName(TAP_BALANCE_SELECT_40MHZ), name);
    EXPECT_TRUE(platform::is_directory(platform::join_path(app_data.root(), "ORU")));
    EXPECT_FALSE(file_bytes(app_data.user_file(name)).empty());
    EXPECT_FALSE(tap_balance.LoadDataFromFile(("../ORU/" + name).c_str(), false));
    EXPECT_TRUE(tap_balance.LoadDataFromFile(name.c_str(), true));
}

TEST_F(Table_files, MasterFilesNeedNoHashLine)
{
    start(small_page_camera(2, 5));
    const auto table = measured_table(6, 2, 1);
    std::string text = "6 2\n";
    for (int row = 0; row < 6; ++row) {
        char line[96];
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g 0 0\n", table.mV[row], table.gain[0][row], table.gain[1][row]);
        text += line;
    }
    const std::string master = platform::join_path(app_data.root(), "CameraTable_40MHz.txt");
    write_file(master, text);
    ASSERT_TRUE(tap_balance.LoadDataFromMasterFile(master.c_str()));
    EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_40MHZ, table, 2));

    write_file(master, "6\n");
    EXPECT_FALSE(tap_balance.LoadDataFromMasterFile(master.c_str()));
    const std::string unnamed = platform::join_path(app_data.root(), "CameraTable.txt");
    write_file(unnamed, text);
    EXPECT_FALSE(tap_balance.LoadDataFromMasterFile(unnamed.c_str()));
    EXPECT_FALSE(tap_balance.LoadDataFromMasterFile(nullptr));
    EXPECT_TRUE(translates_like(TAP_BALANCE_SELECT_40MHZ, table, 2));
}

}  // namespace
