// The image size a re-arm works on after the region changed while disarmed.
// The camera API sizes its frame buffer by the image size it reads; the device
// module reads the camera's settings again just before arming it, and cuts
// its slots only when every one of them was answered with a number and the
// size is the API's. A read that fails fails the arm and leaves no run; the
// next arm then cuts its slots by the size the API reports.
#include "sim_stack.h"

#include "kx_module_interface.h"

#include <string>

namespace {

// The lower-right corner of a region of interest starting at the sensor's origin.
struct Corner {
    int x;
    int y;
};

struct Settings_fault {
    const char* word;     // the setting whose read by the device module fails
    int read_by_the_api;  // reads of it the camera API makes first, answered
    const char* reply;    // instead of the answer; none at all when null
    int status;           // of the arm
    const char* error;    // the last error after it
};

constexpr Settings_fault error_reply(const char* word, int read_by_the_api)
{
    return {word, read_by_the_api, "Command locked", KX_CAMERA_FIRMWARE_COMMAND, "error - Command locked"};
}

constexpr Settings_fault no_reply(const char* word)
{
    return {word, 1, nullptr, KX_ERROR_COMMUNICATION, "error - Communication failure"};
}

struct Geometry_case {
    const char* name;
    Corner before;  // the region of the run before the re-arm
    Corner after;   // the region set while disarmed
    Settings_fault fault;
};

const Geometry_case geometry_cases[] = {
    {"widened, error reply to image_width", {127, 63}, {255, 63}, error_reply("image_width", 1)},
    {"widened, no reply to image_width", {127, 63}, {255, 63}, no_reply("image_width")},
    {"narrowed, error reply to image_width", {255, 63}, {127, 63}, error_reply("image_width", 1)},
    {"narrowed, no reply to image_width", {255, 63}, {127, 63}, no_reply("image_width")},
    {"narrowed, a reply to image_width that is no number", {255, 63}, {127, 63},
     {"image_width", 1, "wide", KX_ERROR_GET_DATA, "error - Get data failed"}},
    {"taller, error reply to image_height", {255, 31}, {255, 63}, error_reply("image_height", 1)},
    {"shorter, no reply to image_height", {255, 63}, {255, 31}, no_reply("image_height")},
    {"widened, error reply to nframes", {127, 63}, {255, 63}, error_reply("nframes", 0)},
};

bool told_since(kx_sim_camera* camera, int first, const std::string& command)
{
    char text[256];
    for (int k = first; kx_sim_camera_command_at(camera, k, text, sizeof text) >= 0; ++k)
        if (command == text)
            return true;
    return false;
}

// Frames of the run read at width x height, every pixel of each (enough
// frames to go through every slot): each as the camera sent it.
testing::AssertionResult frames_whole(void* camera, int width, int height, int frames)
{
    std::string wrong;
    for (int frame = 0; frame < frames; ++frame) {
        Polled_frame p;
        if (!eventually([&] { return (p = poll_frame(camera)).image != nullptr; }))
            return testing::AssertionFailure() << "frame " << frame << " never came (status " << p.status << ")";
        for (int i = 0; i < width * height; ++i) {
            auto expected = sim::test_pixel(static_cast<std::uint64_t>(i), static_cast<std::uint32_t>(p.frame_count), 16);
            if (p.image[i] != expected && wrong.empty())
                wrong = "FCNT " + std::to_string(p.frame_count) + " pixel " + std::to_string(i) + " is " +
                        std::to_string(p.image[i]) + ", not " + std::to_string(expected);
        }
    }
    if (!wrong.empty())
        return testing::AssertionFailure() << wrong;
    return testing::AssertionSuccess();
}

}  // namespace

TEST_F(SimulatedStack, ARearmWhoseSettingsCannotBeReadFailsAndTheNextCutsByTheSizeTheApiReports)
{
    int k = 0;
    for (const Geometry_case& c : geometry_cases) {
        SCOPED_TRACE(c.name);
        std::string id = "GEOM-ID-" + std::to_string(k), serial_number = "GEOM-SN-" + std::to_string(k);
        ++k;
        kx_sim_camera_config config = small_camera(id.c_str(), serial_number.c_str());
        config.sensor_width = 256;
        config.sensor_height = 64;
        Simulated_camera simulated(config);
        void* camera = plug_and_open(simulated, serial_number.c_str());
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(kx_camera_set_image_poll_timeout(camera, 1000), 0);
        ASSERT_EQ(kx_camera_set_roi(camera, 0, 0, c.before.x, c.before.y), 0);
        ASSERT_EQ(kx_camera_arm(camera, 2), 0) << kx_camera_get_last_error();
        ASSERT_TRUE(frames_whole(camera, c.before.x + 1, c.before.y + 1, 1));
        ASSERT_EQ(kx_camera_disarm(camera), 0);
        ASSERT_EQ(kx_camera_set_roi(camera, 0, 0, c.after.x, c.after.y), 0);
        int width = 0, height = 0;  // the frame size the API reports
        ASSERT_EQ(kx_camera_get_image_width(camera, &width), 0);
        ASSERT_EQ(kx_camera_get_image_height(camera, &height), 0);

        int sent = kx_sim_camera_command_count(simulated.camera);
        const Settings_fault& fault = c.fault;
        if (fault.read_by_the_api) {
            ASSERT_TRUE(kx_sim_camera_pass_command(simulated.camera, fault.word, fault.read_by_the_api));
        }
        ASSERT_TRUE(fault.reply ? kx_sim_camera_fail_command(simulated.camera, fault.word, fault.reply, 1)
                                : kx_sim_camera_ignore_command(simulated.camera, fault.word, 1));
        int status = kx_camera_arm(camera, 2);
        EXPECT_EQ(status, fault.status);
        if (status != 0) {
            EXPECT_STREQ(kx_camera_get_last_error(), fault.error);
            int armed = 1;
            EXPECT_EQ(kx_camera_get_is_armed(camera, &armed), 0);
            EXPECT_EQ(armed, 0);
            EXPECT_FALSE(told_since(simulated.camera, sent, "arm"));
            Polled_frame none = poll_frame(camera);
            EXPECT_EQ(none.status, 0);
            EXPECT_EQ(none.image, nullptr);
            ASSERT_EQ(kx_camera_arm(camera, 2), 0) << kx_camera_get_last_error();
        }
        // Whichever arm answered 0, its frames are read at the size the API reports.
        EXPECT_TRUE(frames_whole(camera, width, height, 4));
        EXPECT_EQ(kx_camera_close_camera(camera), 0);
    }
}
