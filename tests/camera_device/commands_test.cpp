// Text commands through the module's data names, and the names it answers itself.
#include "camera_stack.h"

#include <algorithm>
#include <atomic>

namespace camera_test {
namespace {

using Commands = Camera_stack;

// A data name and the exact text its reply must hold.
struct Reply_case {
    const char* name;
    const char* reply;
};

TEST_F(Commands, get_data_answers_camera_and_module_names)
{
    void* camera = open_camera(camera_config("CMD1", 640, 480));
    // The cases mix names forwarded to the camera, including an unknown one that the camera
    // answers with text, and names the module answers itself, each at its default value.
    const Reply_case cases[] = {
        {"id", "CMD1"},
        {"image_width", "640"},
        {"image_height", "480"},
        {"exp", "10000"},
        {"no_such_command", "Command not found"},
        {"image_metadata", "on"},
        {"image_poll_timeout_ms", "100"},
        {"usb_speed", "USB 3.0"},
    };
    for (const Reply_case& c : cases)
        EXPECT_EQ(module_->get(camera, c.name), c.reply) << c.name;
}

TEST_F(Commands, set_data_sends_the_command_and_returns_the_reply)
{
    void* camera = open_camera(camera_config("CMD2", 640, 480));
    EXPECT_EQ(module_->set(camera, "exp 2000"), "Success");
    EXPECT_EQ(module_->get(camera, "exp"), "2000");
    // A value out of range still returns KX_OK from set_data, because set() expects that; the
    // refusal arrives only as the reply text.
    EXPECT_EQ(module_->set(camera, "exp 99999999"), "Parameter out of range");
    std::vector<std::string> received = cameras_[0]->commands();
    EXPECT_NE(std::find(received.begin(), received.end(), "exp 2000"), received.end());
}

TEST_F(Commands, replies_are_cut_and_terminated_within_the_callers_size)
{
    void* camera = open_camera(camera_config("CMD3", 640, 480));
    // A reply is cut to size - 1 characters and then terminated: 8 gives "Command", 4 gives "USB"
    // and 2 gives "o". The raw call with 4 must leave bytes 4 to 7 as 'x'.
    EXPECT_EQ(module_->get(camera, "no_such_command", 8), "Command");
    EXPECT_EQ(module_->get(camera, "usb_speed", 4), "USB");
    EXPECT_EQ(module_->get(camera, "image_metadata", 2), "o");
    char value[8];
    std::memset(value, 'x', sizeof value);
    EXPECT_EQ(module_->set_data(camera, "exp 1500", value, 4), KX_OK);
    EXPECT_EQ(std::string(value, 4), std::string("Suc\0", 4));
    EXPECT_EQ(std::string(value + 4, 4), "xxxx") << "written beyond the caller's size";
}

TEST_F(Commands, module_names_take_their_values)
{
    void* camera = open_camera(camera_config("CMD4", 640, 480));
    // The timeout is given as text with its terminator, which makes 4 bytes for "250".
    ASSERT_EQ(module_->set_data(camera, "image_poll_timeout_ms", const_cast<char*>("250"), 4), KX_OK);
    EXPECT_EQ(module_->get(camera, "image_poll_timeout_ms"), "250");
    std::int32_t frame_bytes = 640 * 480 * 2;
    // dev_bytes_per_frame takes a 32-bit value that the module keeps without sending it to the
    // camera or writing a reply over it. A size of 2, smaller than the value, is refused.
    ASSERT_EQ(module_->set_data(camera, "dev_bytes_per_frame", &frame_bytes, sizeof frame_bytes), KX_OK);
    EXPECT_EQ(frame_bytes, 640 * 480 * 2) << "the caller's value was overwritten by a reply";
    std::vector<std::string> received = cameras_[0]->commands();
    EXPECT_EQ(std::find(received.begin(), received.end(), "dev_bytes_per_frame"), received.end());
    EXPECT_EQ(module_->set_data(camera, "dev_bytes_per_frame", &frame_bytes, 2), KX_ERROR_SET_DATA);
}

TEST_F(Commands, calls_without_camera_name_or_output_are_refused)
{
    void* camera = open_camera(camera_config("CMD5", 64, 64));
    char reply[16];
    // A null camera or a null name is refused with KX_ERROR_MEMORY_DEALLOCATE, a null output for a
    // frame name with KX_ERROR_GET_DATA, and an id that is not plugged in cannot be created.
    EXPECT_EQ(module_->get_data(nullptr, "exp", reply, sizeof reply), KX_ERROR_MEMORY_DEALLOCATE);
    EXPECT_EQ(module_->get_data(camera, nullptr, reply, sizeof reply), KX_ERROR_MEMORY_DEALLOCATE);
    EXPECT_EQ(module_->set_data(nullptr, "exp 1", reply, sizeof reply), KX_ERROR_MEMORY_DEALLOCATE);
    EXPECT_EQ(module_->get_data(camera, "image_poll", nullptr, 0), KX_ERROR_GET_DATA);
    EXPECT_EQ(module_->get_data(camera, "image_wait_per_frame", nullptr, 0), KX_ERROR_GET_DATA);
    EXPECT_EQ(module_->create("NOT_THERE", &camera), KX_ERROR_MEMORY_DEALLOCATE);
}

TEST_F(Commands, module_data_answers_its_version)
{
    bind_module();
    char version[64] = {};
    EXPECT_EQ(module_->get_module_data("version", version, sizeof version), KX_OK);
    EXPECT_STREQ(version, "1.2.0.0_CC_VERSION");
    EXPECT_EQ(module_->get_module_data("version", nullptr, 0), KX_ERROR_MEMORY_DEALLOCATE);
}

TEST_F(Commands, device_ids_list_every_camera_then_a_full_stop)
{
    bind_module();
    EXPECT_EQ(module_->device_ids(), ".");
    // The module is released before the cameras are plugged and bound again afterwards, so the
    // second listing is read from a fresh module.
    module_.reset();
    plug(camera_config("A1", 64, 64));
    plug(camera_config("B2", 64, 64));
    bind_module();
    EXPECT_EQ(module_->device_ids(), "A1,B2,.");
    char small[5];
    // "A1,B2,." needs 8 bytes, so 5 is too few. The module still fills the buffer with the ids
    // that fit and closes the list: "A1,." plus its null is exactly 5 bytes.
    EXPECT_EQ(module_->get_device_ids(small, sizeof small), KX_ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, "A1,.");
}

// Listings on two threads at once each find every camera: the transport's
// table of found devices is read by one at a time, and each device is asked by
// one at a time.
TEST_F(Commands, listings_on_two_threads_at_once_each_list_every_camera)
{
    plug(camera_config("A1", 64, 64));
    plug(camera_config("B2", 64, 64));
    bind_module();
    std::atomic<int> wrong{0};
    auto list = [&] {
        // Each thread lists 20 times, and any listing that differs is counted instead of asserted
        // on the thread.
        for (int i = 0; i < 20; ++i)
            wrong += module_->device_ids() != "A1,B2,.";
    };
    std::thread other(list);
    list();
    other.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(Commands, two_threads_commanding_one_camera_each_get_their_own_reply)
{
    void* camera = open_camera(camera_config("PAIR", 640, 480));
    std::atomic<int> wrong{0};
    auto ask = [&](const char* name, const char* expected) {
        for (int i = 0; i < 200; ++i) {
            // The reply is zeroed so that it reads as an empty string if nothing is written. The
            // return code is not checked; each reply that is not this thread's own value is
            // counted in wrong.
            char reply[64] = {};
            module_->get_data(camera, name, reply, sizeof reply);
            if (std::string(reply) != expected)
                ++wrong;
        }
    };
    std::thread width(ask, "image_width", "640");
    std::thread height(ask, "image_height", "480");
    width.join();
    height.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace camera_test
