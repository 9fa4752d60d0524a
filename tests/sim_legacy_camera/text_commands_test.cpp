/*
 * Drives the simulated legacy camera's text command line through the fixture's ask helper and
 * compares each reply string. Some tests then check the effect through the binary side, either by
 * reading a register with get_request or camera_register or by waiting for an image on the link.
 * Every test calls start() before its first command. The info test starts a camera per case with
 * its own configuration and calls finish() before the next case starts one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "legacy_link.h"
#include "sim/legacy_camera/register_index.h"

namespace {

using namespace legacy_test;
namespace reg = sim::legacy::reg;

using TextCommands = Camera_test;

TEST_F(TextCommands, NameIsAnsweredInQuotesAndCanBeChanged) {
    start();
    // An unnamed camera answers with its default name, in quotes and without the line end it was
    // sent.
    EXPECT_EQ(ask("name\r\n"), "name \"simulated legacy camera\"");
    // The two spaces between the words collapse to one in the stored name, and the reply quotes
    // the stored form.
    EXPECT_EQ(ask("name left  camera\r\n"), "name \"left camera\"");
    EXPECT_EQ(ask("name"), "name \"left camera\"");  // the line end is the sender's business
    // Reading CAMERA_NAME through the register interface must give the same name as text, so both
    // paths share one value; EXPECT_STREQ needs a terminator in the reply data.
    const auto reply = exchange(get_request(reg::CAMERA_NAME));
    ASSERT_TRUE(reply);
    EXPECT_STREQ(reinterpret_cast<const char*>(reply->data.data()), "left camera");
}

TEST_F(TextCommands, InfoCarriesIdentityAndTheFpgaVersionInHexadecimal) {
    const struct {
        unsigned fpga_version;
        const char* fpga_line;  // null: none
    } cases[] = {{0x1A2B, "FPGA: 1a2b"}, {0xF, "FPGA: f"}, {0, nullptr}};
    for (const auto& c : cases) {
        auto config = config_for();
        config.fpga_version = c.fpga_version;
        // Each case starts a fresh camera from its own configuration, and the finish() at the end
        // of the loop body comes before the next start.
        start(config);
        const auto info = ask("info\r\n");
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("Model: M613\r\n"), std::string::npos) << *info;
        if (c.fpga_line)
            EXPECT_NE(info->find(c.fpga_line), std::string::npos) << *info;
        else
            EXPECT_EQ(info->find("FPGA:"), std::string::npos) << *info;
        finish();
    }
}

TEST_F(TextCommands, TriggerAndAcquisitionCommandsEchoWhatTheyDid) {
    start();
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"trig sw on\r\n", "trig sw on"},   {"trig cl off\r\n", "trig cl off"}, {"trig a lo\r\n", "trig a lo"},
        {"trig cl low\r\n", "trig cl low"}, {"trig sw hi\r\n", "error: unknown command"},
        {"calc \r\n", "calc"},              {"arm \r\n", "arm"},                {"stop \r\n", "stop"},
        {"frobnicate\r\n", "error: unknown command"},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.command), c.reply) << c.command;
}

TEST_F(TextCommands, ArmStartsAndStopEndsAcquisition) {
    start();
    EXPECT_EQ(ask("arm \r\n"), "arm");
    // Acquisition shows as CAMERA_STATE 2 after arm and as 0 again after stop.
    EXPECT_EQ(camera_register(reg::CAMERA_STATE), 2u);
    EXPECT_EQ(ask("stop \r\n"), "stop");
    EXPECT_EQ(camera_register(reg::CAMERA_STATE), 0u);
}

TEST_F(TextCommands, PowerUpForgetsTheTriggerWiring) {
    start();
    ASSERT_TRUE(ask("trig sw off"));
    ASSERT_TRUE(ask("trig a on"));
    // Unplugging and plugging again must each succeed (return 1) before the wiring set above is
    // expected to be gone.
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    ASSERT_TRUE(exchange(set_request(reg::CAMERA_STATE, 2)));
    kx_sim_legacy_image_info info{};
    // Writing state 2 alone must yield an image even though the software trigger was switched off
    // before the unplug, so the camera has left the trigger setup behind.
    EXPECT_EQ(kx_sim_legacy_link_wait_image(link, 20000, &info), KX_SIM_LEGACY_IMAGE_READY);  // free-running again
}

}  // namespace
