// Replies that come late, long after their exchange gave up, or never: one
// table of cases through the simulated camera's reply faults, on a 2-tap
// camera with factory tables in flash. Each row drives calls of the faulted
// kind until the link answers promptly again, then reads, writes and text
// commands must all answer right. No call may answer true with another
// request's reply, and the link must be back within the time the fault
// itself explains (one wait for a lost reply, the delay for a late one).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/directory.h"
#include "register_table/sync_table_types.h"
#include "tests/legacy_sdk/camera_manager/manager_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int table_rows = 16;
// A call that takes longer waited for a reply: the link is not back yet.
constexpr milliseconds prompt_call{2000};
// Calls a row drives at most before giving up on the link.
constexpr int drive_calls_max = 40;

// Values that differ from register to register, so a reply taken for another
// request's shows.
struct Register_value {
    std::uint32_t id;
    std::uint32_t value;
};
constexpr Register_value first_values[] = {
    {ORU_PARAM_EXPOSURE_TIME, 12345}, {ORU_PARAM_GAIN, 77}, {ORU_PARAM_OPTICAL_BLACK_LEVEL, 33}, {ORU_PARAM_HSIZE, 640}};
constexpr Register_value second_values[] = {
    {ORU_PARAM_EXPOSURE_TIME, 23456}, {ORU_PARAM_GAIN, 88}, {ORU_PARAM_OPTICAL_BLACK_LEVEL, 44}, {ORU_PARAM_HSIZE, 640}};

struct Text_command {
    const char* text;
    const char* reply_begins;
};
constexpr Text_command commands[] = {{"name\r\n", "name \""}, {"info\r\n", "Model: "}, {"stop\r\n", "stop"}};

struct Fault {
    int kind;  // KX_SIM_LEGACY_FAULT_*; 0 none
    int value;
    int times;
};

enum class Drive {
    reads,           // register reads until the link is back
    text_commands,   // text commands until the link is back
    open,            // the camera opens with the fault
    open_fails,      // the fault costs the tables, so Open fails; the next Open loads them
    refused_writes,  // writes the camera refuses or changes
};

struct Link_case {
    const char* name;
    Drive drive;
    int datagram_id;  // whose replies the faults hit: 0 register, 9 text
    Fault fault;
    Fault later;      // once the link is back from the first
    int back_within_s;
    int answered_first = 0;             // replies of the faulted id that come right before the fault
    const char* faulted = nullptr;      // the request whose reply the fault then hits
};

constexpr Fault late{KX_SIM_LEGACY_FAULT_LATE, 0, 1};
constexpr Fault late_thrice{KX_SIM_LEGACY_FAULT_LATE, 0, 3};
constexpr Fault lost{KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 1};
constexpr Fault cut_short{KX_SIM_LEGACY_FAULT_SHORT_REPLY, 0, 1};
constexpr Fault cut_short_twice{KX_SIM_LEGACY_FAULT_SHORT_REPLY, 0, 2};
constexpr Fault none{0, 0, 0};
constexpr Fault delayed(int ms, int times = 1) { return {KX_SIM_LEGACY_FAULT_DELAY, ms, times}; }

constexpr Link_case link_cases[] = {
    {"register_late", Drive::reads, 0, late, none, 12},
    {"register_late_three_in_a_row", Drive::reads, 0, late_thrice, none, 17},
    {"register_delayed_1500_ms", Drive::reads, 0, delayed(1500), none, 8},
    {"register_delayed_6_s", Drive::reads, 0, delayed(6000), none, 13},
    {"register_delayed_6_s_twice", Drive::reads, 0, delayed(6000, 2), none, 19},
    {"register_delayed_11_s", Drive::reads, 0, delayed(11000), none, 18},
    {"register_delayed_25_s", Drive::reads, 0, delayed(25000), none, 32},
    {"register_lost", Drive::reads, 0, lost, none, 12},
    {"register_lost_then_delayed", Drive::reads, 0, lost, delayed(6000), 18},
    {"text_late", Drive::text_commands, 9, late, none, 12},
    {"text_late_three_in_a_row", Drive::text_commands, 9, late_thrice, none, 22},
    {"text_delayed_1500_ms", Drive::text_commands, 9, delayed(1500), none, 8},
    {"text_delayed_6_s", Drive::text_commands, 9, delayed(6000), none, 13},
    {"text_delayed_6_s_twice", Drive::text_commands, 9, delayed(6000, 2), none, 19},
    {"text_delayed_11_s", Drive::text_commands, 9, delayed(11000), none, 18},
    {"text_delayed_25_s", Drive::text_commands, 9, delayed(25000), none, 32},
    {"text_lost", Drive::text_commands, 9, lost, none, 12},
    {"text_lost_then_delayed", Drive::text_commands, 9, lost, delayed(6000), 18},
    {"text_lost_as_the_camera_opens", Drive::open, 9, lost, none, 12},
    {"text_delayed_25_s_as_the_camera_opens", Drive::open_fails, 9, delayed(25000), none, 32},
    {"flash_reply_lost_as_the_camera_opens", Drive::open_fails, 9, lost, none, 12, 1, "tb f s"},
    // A reply that came but cannot be read costs the tables as one that did not come.
    {"page_size_reply_cut_short_as_the_camera_opens", Drive::open_fails, 9, cut_short, none, 12, 2, "tb p s"},
    {"page_size_reply_late_as_the_camera_opens", Drive::open_fails, 9, late, none, 12, 2, "tb p s"},
    {"page_count_reply_cut_short_as_the_camera_opens", Drive::open_fails, 9, cut_short, none, 12, 3, "tb p n"},
    {"page_load_reply_lost_as_the_camera_opens", Drive::open_fails, 9, lost, none, 12, 4, "tb g 0"},
    {"row_read_cut_short_twice_as_the_camera_opens", Drive::open_fails, 9, cut_short_twice, none, 12, 19, "tb r 5d 8"},
    {"taps_reply_lost_as_the_camera_opens", Drive::open_fails, 0, lost, none, 12, 6, "ATTR 35"},
    {"writes_refused_or_changed", Drive::refused_writes, 0, none, none, 0},
};

class Link_faults : public Manager_fixture, public testing::WithParamInterface<Link_case> {
protected:
    Link_faults() : folder_(platform::absolute_path(std::string("link_faults_") + GetParam().name))
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        platform::set_local_app_data_override(folder_);
    }
    ~Link_faults() override
    {
        close_manager();
        platform::set_local_app_data_override("");
        std::filesystem::remove_all(folder_);
    }

    // Plugged and counted, not yet open.
    void find_camera()
    {
        kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, GetParam().name);
        config.taps = 2;
        config.tap_table_rows = table_rows;
        serial_ = config.serial_number;
        sim_ = add_camera(config);
        ASSERT_EQ(open_manager()->GetNumberOfCameras(), 1);
        camera_ = static_cast<OruCameraInternal*>(manager_->GetCamera(0));
        ASSERT_NE(camera_, nullptr);
        ASSERT_TRUE(camera_->SetTextCommandCallback(&Link_faults::heard, this));
    }

    void inject(const Fault& fault)
    {
        // Replies delayed by nothing come right.
        if (GetParam().answered_first > 0) {
            ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim_, GetParam().datagram_id, KX_SIM_LEGACY_FAULT_DELAY, 0,
                                                        GetParam().answered_first),
                      1);
        }
        if (fault.kind != 0) {
            ASSERT_EQ(
                kx_sim_legacy_camera_inject_fault(sim_, GetParam().datagram_id, fault.kind, fault.value, fault.times),
                1);
        }
    }

    // A read that answers true answers its own register's value.
    bool read(const Register_value& expected)
    {
        std::uint32_t value = 0;
        if (!camera_->GetParameter(expected.id, sizeof value, &value)) return false;
        EXPECT_EQ(value, expected.value) << "parameter " << expected.id << " answered another register's reply";
        return value == expected.value;
    }

    // A text command that answers true hands its own reply to the callback.
    bool command(const Text_command& expected)
    {
        reply_.clear();
        if (!camera_->SetTextCommand(expected.text)) return false;
        EXPECT_EQ(reply_.rfind(expected.reply_begins, 0), 0u) << expected.text << " answered " << reply_;
        return reply_.rfind(expected.reply_begins, 0) == 0;
    }

    // Calls until three in a row answer true promptly; answers how long after
    // start the last call that failed or waited ended.
    milliseconds drive_until_back(Clock::time_point start, const std::function<bool(int)>& call)
    {
        Clock::time_point back = start;
        int prompt_in_a_row = 0;
        for (int calls = 0; prompt_in_a_row < 3; ++calls) {
            if (calls == drive_calls_max) {
                ADD_FAILURE() << "the link never came back";
                break;
            }
            const Clock::time_point began = Clock::now();
            const bool answered = call(calls);
            const Clock::time_point ended = Clock::now();
            if (answered && ended - began < prompt_call) {
                ++prompt_in_a_row;
            } else {
                prompt_in_a_row = 0;
                back = ended;
            }
        }
        return std::chrono::duration_cast<milliseconds>(back - start);
    }

    void write_values(const Register_value (&values)[4])
    {
        for (const Register_value& value : values)
            if (value.id != ORU_PARAM_HSIZE) {
                EXPECT_TRUE(camera_->SetParameterU32(value.id, value.value)) << "parameter " << value.id;
            }
    }

    // Reads, writes and text commands all answer right; the tables are both loaded.
    void check_everything_answers()
    {
        std::uint32_t balanced = 0;
        EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_TAP_BALANCE_ENABLE, sizeof balanced, &balanced));
        EXPECT_EQ(balanced, 1u);
        for (const char* table : {"20MHz.txt", "40MHz.txt"}) {
            const std::string file = "oru_M613_" + serial_ + "_" + table;
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder_) / "ORU" / file)) << file;
        }
        for (const Register_value& value : first_values) EXPECT_TRUE(read(value)) << "parameter " << value.id;
        write_values(second_values);
        for (const Register_value& value : second_values) EXPECT_TRUE(read(value)) << "parameter " << value.id;
        for (const Text_command& c : commands) EXPECT_TRUE(command(c)) << c.text;
        for (std::uint32_t selection : {TAP_BALANCE_SELECT_20MHZ, TAP_BALANCE_SELECT_40MHZ}) {
            std::uint32_t rows = 0, taps = 0;
            EXPECT_TRUE(camera_->SelectTable(selection) && camera_->GetTableConfig(&rows, &taps)) << selection;
            EXPECT_EQ(rows, static_cast<std::uint32_t>(table_rows)) << selection;
            EXPECT_EQ(taps, 2u) << selection;
        }
    }

    void refused_and_changed_writes()
    {
        EXPECT_FALSE(camera_->SetParameterU32(ORU_PARAM_HSIZE, 100));
        EXPECT_EQ(camera_->GetLastError(), ORU_ERROR_INVALID_PARAMETER);
        unsigned width = 0;
        ASSERT_EQ(kx_sim_legacy_camera_register(sim_, oru::H_SIZE, &width), 1);
        EXPECT_EQ(width, 640u);
        ASSERT_TRUE(camera_->ClearLastError());
        EXPECT_FALSE(camera_->SetParameterU32(ORU_PARAM_TEMPERATURE, 99));
        EXPECT_EQ(camera_->GetLastError(), ORU_ERROR_INVALID_PARAMETER);
        // Clamped to the camera's longest exposure: taken, and read back.
        ASSERT_TRUE(camera_->ClearLastError());
        EXPECT_TRUE(camera_->SetParameterU32(ORU_PARAM_EXPOSURE_TIME, 20'000'000));
        EXPECT_EQ(camera_->GetLastError(), 0u);
        EXPECT_TRUE(read({ORU_PARAM_EXPOSURE_TIME, 10'000'000}));
        write_values(first_values);
    }

    // The request of the faulted id that the camera received after answered_first others.
    std::string faulted_request()
    {
        int of_id = 0;
        char text[512];
        for (int i = 0; i < kx_sim_legacy_camera_request_count(sim_); ++i) {
            kx_sim_legacy_camera_request_at(sim_, i, text, sizeof text);
            const std::string request = text;
            const bool register_request = request.rfind("GET ", 0) == 0 || request.rfind("SET ", 0) == 0 ||
                                          request.rfind("ATTR ", 0) == 0 || request.rfind("CMD ", 0) == 0;
            if (register_request == (GetParam().datagram_id == 0) && of_id++ == GetParam().answered_first)
                return request;
        }
        return "";
    }

    static void heard(const char* reply, void* context) { static_cast<Link_faults*>(context)->reply_ = reply; }

    std::string folder_;
    std::string serial_;
    kx_sim_legacy_camera* sim_ = nullptr;
    OruCameraInternal* camera_ = nullptr;
    std::string reply_;
};

TEST_P(Link_faults, NoCallTakesAnotherRequestsReplyAndTheLinkComesBack)
{
    const Link_case& row = GetParam();
    find_camera();
    ASSERT_NE(camera_, nullptr);
    Clock::time_point start = Clock::now();
    milliseconds back{0};
    if (row.drive == Drive::open || row.drive == Drive::open_fails) {
        inject(row.fault);
        if (row.drive == Drive::open_fails) {
            ASSERT_FALSE(camera_->Open());
            EXPECT_EQ(camera_->GetLastError(), ORU_ERROR_CAMERA_COMM_FAILURE);
            std::uint32_t opened = 1;
            EXPECT_TRUE(camera_->IsOpen(&opened));
            EXPECT_EQ(opened, 0u);
        }
        if (row.faulted) {
            EXPECT_EQ(faulted_request(), row.faulted);
        }
        ASSERT_TRUE(camera_->Open());
        back = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        write_values(first_values);
    } else {
        ASSERT_TRUE(camera_->Open());
        write_values(first_values);
        start = Clock::now();
        inject(row.fault);
    }
    if (row.drive == Drive::reads || row.drive == Drive::text_commands) {
        const std::function<bool(int)> call = [this, &row](int calls) {
            return row.drive == Drive::reads ? read(first_values[calls % 4]) : command(commands[calls % 3]);
        };
        back = drive_until_back(start, call);
        if (row.later.kind != 0) {
            inject(row.later);
            back = drive_until_back(start, call);
        }
    }
    if (row.drive == Drive::refused_writes)
        refused_and_changed_writes();
    check_everything_answers();
    EXPECT_LE(back.count(), row.back_within_s * 1000);
}

INSTANTIATE_TEST_SUITE_P(Table, Link_faults, testing::ValuesIn(link_cases),
                         [](const testing::TestParamInfo<Link_case>& info) { return std::string(info.param.name); });

}  // namespace
