// Opening a camera through the manager: what the control learns while the
// camera-interface library connects it.
#include <filesystem>
#include <fstream>
#include <string>

#include "camera_control/oru_camera_control.h"
#include "platform/directory.h"
#include "tests/legacy_sdk/camera_manager/manager_fixture.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the connection tests. Each test gets its own folder, named "connect_" plus the
// test's name, and that folder is set as the local app data override, so each test's user table
// files start from nothing.
class Connecting : public Manager_fixture {
protected:
    Connecting()
        : user_folder_(platform::absolute_path(std::string("connect_") +
                                               testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // Removing the folder first clears files that an earlier run of the same test may have
        // left behind.
        fs::remove_all(user_folder_);
        fs::create_directories(user_folder_);
        platform::set_local_app_data_override(user_folder_);
    }
    ~Connecting() override
    {
        // The manager and its controls are released before the override is reset and the folder
        // removed.
        close_manager();
        platform::set_local_app_data_override("");
        fs::remove_all(user_folder_);
    }

    // Counts the camera afresh and opens it; its control.
    oru::OruCameraControl* open_camera()
    {
        // Closing first means each call counts and connects afresh, which the reconnect tests need
        // in order to compare flash reads between two connections.
        close_manager();
        oru::OruCameraManager* manager = open_manager();
        EXPECT_EQ(manager->GetNumberOfCameras(), 1);
        OruCamera* camera = manager->GetCamera(0);
        EXPECT_NE(camera, nullptr);
        // These are EXPECT checks because the method returns a value; the nullptr return lets the
        // caller's ASSERT_NE stop the test.
        if (camera == nullptr) return nullptr;
        EXPECT_TRUE(camera->Open());
        // The casts go down from the OruCamera face to OruCameraInternal and then to
        // OruCameraControl. static_cast does no runtime check, so this is valid only if the
        // manager's camera really is an OruCameraControl.
        return static_cast<oru::OruCameraControl*>(static_cast<OruCameraInternal*>(camera));
    }

    // Counts the requests the simulated camera has logged whose text starts with "tb r"; rfind
    // with position 0 is a prefix test. The count covers the camera's whole life, so tests compare
    // a count taken before a connection with one taken after it.
    static int flash_reads(kx_sim_legacy_camera* camera)
    {
        int reads = 0;
        char text[512];
        for (int i = 0; i < kx_sim_legacy_camera_request_count(camera); ++i) {
            kx_sim_legacy_camera_request_at(camera, i, text, sizeof text);
            if (std::string(text).rfind("tb r", 0) == 0) ++reads;
        }
        return reads;
    }

    // Gives the path <folder>/ORU/oru_M613_LC7_<suffix>. For example, user_file("20MHz.txt") ends
    // in ORU/oru_M613_LC7_20MHz.txt, which matches the model and serial of the four_tap_config
    // camera.
    std::string user_file(const char* suffix) const
    {
        return (fs::path(user_folder_) / "ORU" / (std::string("oru_M613_LC7_") + suffix)).string();
    }

    std::string user_folder_;
};

// A four-tap camera with a 64 by 48 sensor. Its serial is given in braces, and the control reports
// it without them as LC7.
kx_sim_legacy_camera_config four_tap_config()
{
    kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, "{LC7}");
    config.taps = 4;
    config.sensor_width = 64;
    config.sensor_height = 48;
    return config;
}

TEST_F(Connecting, AMonochromeCameraGivesItsModelAndRevision)
{
    add_camera(sim_config(KX_SIM_LEGACY_USB, "LC1"));
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    const OruCameraState* state = control->GetCameraState();
    EXPECT_STREQ(state->model, "M613");
    EXPECT_STREQ(state->firmware_revision, "2.1");
    EXPECT_STREQ(state->color_filter_type, "mono");
    EXPECT_FALSE(control->IsColorCamera());
    // opened starts at 0, so a 1 afterwards shows that IsOpen wrote it.
    std::uint32_t opened = 0;
    EXPECT_TRUE(control->IsOpen(&opened));
    EXPECT_EQ(opened, 1u);
    EXPECT_STREQ(control->GetCameraName(), "camera LC1");
}

TEST_F(Connecting, AColourCameraGivesItsFilterAndPhase)
{
    kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, "LC2");
    config.cfa_phase = 3;
    add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->GetCameraState()->color_filter_type, "Bayer");
    EXPECT_TRUE(control->IsColorCamera());
}

TEST_F(Connecting, TablesComeFromFlashOnceAndFromTheUserFilesAfter)
{
    kx_sim_legacy_camera* camera = add_camera(four_tap_config());
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    const OruCameraState* state = control->GetCameraState();
    EXPECT_STREQ(state->serial_number, "LC7");  // braces dropped
    EXPECT_EQ(state->fpga_version, 0x1A2Bu);
    // The first connection must read the flash, and must leave one file for each table.
    EXPECT_GT(flash_reads(camera), 0);
    ASSERT_TRUE(fs::exists(user_file("20MHz.txt")));
    ASSERT_TRUE(fs::exists(user_file("40MHz.txt")));

    // Verifying the files reads only the directory's hashes, not the rows.
    const int download = flash_reads(camera);
    ASSERT_NE(open_camera(), nullptr);
    // A reconnect may still read a little flash. Fewer than half of the first connection's reads
    // counts as no second download: if the first connection made 40 reads, the second must add
    // fewer than 20.
    EXPECT_LT(flash_reads(camera) - download, download / 2) << "tables were downloaded again though the files were there";
}

TEST_F(Connecting, ACorruptUserFileFallsBackToTheFlash)
{
    kx_sim_legacy_camera* camera = add_camera(four_tap_config());
    ASSERT_NE(open_camera(), nullptr);
    // Truncating the 20 MHz file and writing text that is not a table makes the next connection
    // reject the file, so any rise in flash reads passes.
    std::ofstream(user_file("20MHz.txt"), std::ios::trunc) << "not a table\n";
    const int reads = flash_reads(camera);
    ASSERT_NE(open_camera(), nullptr);
    EXPECT_GT(flash_reads(camera), reads);
}

// A damaged 20 MHz table in flash is refused alone: the 40 MHz table still
// downloads, goes to its file and keeps tap balance on.
TEST_F(Connecting, ADamagedPrimaryTableLeavesTheSecondaryInUse)
{
    kx_sim_legacy_camera* camera = add_camera(four_tap_config());
    const std::uint8_t spoiled = 0x01;
    // The write returns the number of bytes written, so 1 confirms the byte was changed before the
    // camera opens.
    ASSERT_EQ(kx_sim_legacy_camera_flash_write(camera, 57, &spoiled, 1), 1);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(fs::exists(user_file("20MHz.txt")));
    EXPECT_TRUE(fs::exists(user_file("40MHz.txt")));
    std::uint32_t enabled = 0;
    ASSERT_TRUE(control->GetParameter(ORU_PARAM_TAP_BALANCE_ENABLE, sizeof enabled, &enabled));
    EXPECT_EQ(enabled, 1u);
}

// What one connection found of the flash is not held against the next: tables
// written to an erased flash between them are loaded and used.
TEST_F(Connecting, AConnectionAfterOneWithoutTablesLoadsThem)
{
    kx_sim_legacy_camera* camera = add_camera(four_tap_config());
    const std::uint8_t erased = 0xFF;
    // table_count keeps the original byte at offset 0 so that it can be restored before the
    // reopen.
    std::uint8_t table_count = 0;
    ASSERT_EQ(kx_sim_legacy_camera_flash_read(camera, 0, &table_count, 1), 1);
    ASSERT_EQ(kx_sim_legacy_camera_flash_write(camera, 0, &erased, 1), 1);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    // enabled starts at 1, so reading 0 proves GetParameter wrote it.
    std::uint32_t enabled = 1;
    ASSERT_TRUE(control->GetParameter(ORU_PARAM_TAP_BALANCE_ENABLE, sizeof enabled, &enabled));
    EXPECT_EQ(enabled, 0u);

    // Close and Open act on the same control without a recount, so any loading seen here is done
    // by this second connection of the control itself.
    ASSERT_TRUE(control->Close());
    ASSERT_EQ(kx_sim_legacy_camera_flash_write(camera, 0, &table_count, 1), 1);
    ASSERT_TRUE(control->Open());
    EXPECT_TRUE(fs::exists(user_file("20MHz.txt")));
    EXPECT_TRUE(fs::exists(user_file("40MHz.txt")));
    ASSERT_TRUE(control->GetParameter(ORU_PARAM_TAP_BALANCE_ENABLE, sizeof enabled, &enabled));
    EXPECT_EQ(enabled, 1u);
}

TEST_F(Connecting, AnEarlyFpgaSkipsTheTables)
{
    kx_sim_legacy_camera_config config = four_tap_config();
    config.fpga_version = 0x0FFF;
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    // With this fpga_version the control must report tap_table_mode 2 and send no "tb r" request
    // at all.
    EXPECT_EQ(control->GetCameraState()->tap_table_mode, 2u);
    EXPECT_EQ(flash_reads(camera), 0);
}

}  // namespace

namespace {

TEST_F(Connecting, AFailedConnectionLeavesTheControlClosedWithItsError)
{
    kx_sim_legacy_camera* camera = add_camera(sim_config(KX_SIM_LEGACY_USB, "LC1"));
    oru::OruCameraManager* manager = open_manager();
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    // The camera is taken straight from the manager and unplugged after counting, so Open fails on
    // a camera that was counted.
    OruCamera* control = manager->GetCamera(0);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    EXPECT_FALSE(control->Open());
    // opened starts at 1: IsOpen still returns true but writes 0, and GetLastError keeps a nonzero
    // code.
    std::uint32_t opened = 1;
    EXPECT_TRUE(control->IsOpen(&opened));
    EXPECT_EQ(opened, 0u);
    EXPECT_NE(control->GetLastError(), 0u);
}

}  // namespace
