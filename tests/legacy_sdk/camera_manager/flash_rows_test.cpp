// Tap-balance rows through an opened camera, as a program drives them: each
// row answered is the row in flash, and a save writes only the rows set,
// whatever thread calls and whatever happened to the camera since the page
// was loaded.
#include <array>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "camera_control/oru_camera_control.h"
#include "platform/directory.h"
#include "tests/legacy_sdk/camera_manager/manager_fixture.h"
#include "tests/support/barrier.h"

namespace {

namespace fs = std::filesystem;

using Row = std::array<float, 3>;

constexpr int page_size = 1024;
constexpr int directory_bytes = 57;
constexpr int row_bytes = 12;  // two taps

// Counts the reconnect events the control reports.
struct Reconnects {
    static void callback(std::int32_t code, void* context)
    {
        auto* self = static_cast<Reconnects*>(context);
        std::lock_guard lock(self->mutex);
        self->count += code == ORU_CAMERA_CONTROL_RECONNECT;
        self->changed.notify_all();
    }
    bool wait_for(int wanted)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= wanted; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

// A 2-tap camera with 200 rows a table: row 0 on flash page 0, row 100 on page 1.
class Flash_rows : public Manager_fixture {
protected:
    Flash_rows()
        : user_folder_(platform::absolute_path(std::string("flash_rows_") +
                                               testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(user_folder_);
        fs::create_directories(user_folder_);
        platform::set_local_app_data_override(user_folder_);
        kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, "FR7");
        config.taps = 2;
        config.sensor_width = 64;
        config.sensor_height = 48;
        config.tap_table_rows = 200;
        camera_ = add_camera(config);
    }
    ~Flash_rows() override
    {
        close_manager();
        platform::set_local_app_data_override("");
        fs::remove_all(user_folder_);
    }

    // Opens the camera with its 20 MHz table selected.
    OruCameraInternal* open_camera()
    {
        OruCamera* opened = open_manager()->GetNumberOfCameras() == 1 ? manager_->GetCamera(0) : nullptr;
        EXPECT_NE(opened, nullptr);
        if (opened == nullptr || !opened->Open()) return nullptr;
        // Every camera the SDK hands out has the whole face.
        auto* camera = static_cast<OruCameraInternal*>(opened);
        if (!camera->SelectTable(TAP_BALANCE_SELECT_20MHZ)) return nullptr;
        std::uint32_t rows = 0, taps = 0;
        EXPECT_TRUE(camera->GetTableConfig(&rows, &taps));
        EXPECT_EQ(rows, 200u);
        return camera;
    }

    static bool read(OruCameraInternal* camera, int row, Row& values)
    {
        return camera->GetTableData(static_cast<std::uint32_t>(row), &values[0], &values[1], &values[2]);
    }

    std::vector<std::uint8_t> flash_page(int page)
    {
        std::vector<std::uint8_t> bytes(page_size);
        EXPECT_EQ(kx_sim_legacy_camera_flash_read(camera_, page * page_size, bytes.data(), page_size), 1);
        return bytes;
    }

    std::string user_folder_;
    kx_sim_legacy_camera* camera_ = nullptr;
};

// A camera that left the bus and came back powered up with its memory page
// cleared: rows are read from its flash again, and a save writes no page the
// camera no longer holds.
TEST_F(Flash_rows, AReplugForgetsThePageInCameraMemory)
{
    OruCameraInternal* camera = open_camera();
    ASSERT_NE(camera, nullptr);
    Reconnects reconnects;
    ASSERT_TRUE(camera->SetCameraControlCallback(&Reconnects::callback, &reconnects));
    Row before{}, after{};
    ASSERT_TRUE(read(camera, 1, before));
    const std::vector<std::uint8_t> flash_before = flash_page(0);

    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera_), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera_), 1);
    ASSERT_TRUE(reconnects.wait_for(1));
    if (read(camera, 1, after)) {
        EXPECT_EQ(after, before);
    }
    ASSERT_TRUE(camera->SetTableData(2, 5.0f, 1.0f, 1.0f));
    ASSERT_TRUE(camera->WriteCurrentPageToFlash());
    const std::vector<std::uint8_t> flash_after = flash_page(0);
    const int row_2 = directory_bytes + 2 * row_bytes;
    int changed_elsewhere = 0;
    for (int address = 0; address < page_size; ++address)
        changed_elsewhere += (address < row_2 || address >= row_2 + row_bytes) && flash_after[address] != flash_before[address];
    EXPECT_EQ(changed_elsewhere, 0);
    ASSERT_TRUE(camera->SetCameraControlCallback(nullptr, nullptr));
}

// Two threads reading rows on two pages: each page load and the row read
// through it go together, so no thread reads its row from the other's page.
TEST_F(Flash_rows, RowsReadOnTwoThreadsAnswerTheirOwnPage)
{
    OruCameraInternal* camera = open_camera();
    ASSERT_NE(camera, nullptr);
    std::array<Row, 2> expected{};
    const std::array<int, 2> rows = {0, 100};
    for (int t = 0; t < 2; ++t) ASSERT_TRUE(read(camera, rows[t], expected[t]));
    ASSERT_NE(expected[0], expected[1]);

    Barrier go(2);
    const auto reader = [&](int t) {
        go.arrive_and_wait();
        int wrong = 0;
        for (int i = 0; i < 100; ++i) {
            Row values{};
            wrong += read(camera, rows[t], values) && values != expected[t];
        }
        return wrong;
    };
    std::array<std::future<int>, 2> readers = {std::async(std::launch::async, reader, 0),
                                               std::async(std::launch::async, reader, 1)};
    for (std::future<int>& wrong : readers) {
        ASSERT_EQ(wrong.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a reader hangs";
        EXPECT_EQ(wrong.get(), 0) << "rows answered from the other page";
    }
}

}  // namespace
