// Arming, stopping, unplugging and closing: nothing is written into the
// caller's frame memory once the module has let it go.
#include "camera_stack.h"

namespace camera_test {
namespace {

using Lifecycle = Camera_stack;

constexpr int width = 256, height = 256;  // 9 units a frame

TEST_F(Lifecycle, arm_with_a_buffer_holding_no_slot_is_refused)
{
    void* camera = open_camera(camera_config("ARM0", width, height));
    Frame_buffer buffer(width, height, 0, 2 * width * height + 16383);  // one byte short of a slot
    ASSERT_EQ(module_->set_data(camera, "image_metadata", const_cast<char*>("on"), 3), KX_OK);
    EXPECT_EQ(module_->set_data(camera, "arm", buffer.data(), buffer.size()), KX_ERROR_SET_DATA);
    EXPECT_EQ(module_->set_data(camera, "arm", nullptr, 0), KX_ERROR_SET_DATA);
    std::vector<std::string> received = cameras_[0]->commands();
    EXPECT_EQ(std::find(received.begin(), received.end(), "arm"), received.end()) << "the camera was armed";
    EXPECT_TRUE(buffer.untouched());
}

TEST_F(Lifecycle, slot_size_follows_the_cameras_geometry_at_arm)
{
    void* camera = open_camera(camera_config("ROI1", 640, 480));
    ASSERT_EQ(module_->set(camera, "roi 0 0 63 63"), "Success");  // a 64 x 64 image
    Frame_buffer& buffer = frame_buffer(64, 64, 2);
    arm(camera, buffer);
    std::uint64_t slot = module_->wait_frame(camera);
    ASSERT_TRUE(buffer.holds(slot));
    EXPECT_TRUE(frame_is_whole(slot, 64, 64, 16));
    stop(camera);
}

TEST_F(Lifecycle, second_arm_fills_only_the_new_buffer)
{
    void* camera = open_camera(camera_config("ARM2", width, height));
    auto first = std::make_unique<Frame_buffer>(width, height, 2);
    arm(camera, *first);
    EXPECT_TRUE(first->holds(module_->wait_frame(camera)));
    stop(camera);
    first.reset();  // the caller frees its old memory before arming again

    Frame_buffer& second = frame_buffer(width, height, 2);
    arm(camera, second);
    for (int frame = 0; frame < 3; ++frame) {
        std::uint64_t slot = module_->wait_frame(camera);
        ASSERT_TRUE(second.holds(slot));
        EXPECT_TRUE(frame_is_whole(slot, width, height, 16));
    }
    stop(camera);
}

TEST_F(Lifecycle, unplug_in_the_middle_of_a_frame_ends_acquisition_cleanly)
{
    Log_capture log(Log_capture::Standard_error::silent);
    void* camera = open_camera(camera_config("UNPL", width, height));
    Frame_buffer& buffer = frame_buffer(width, height, 2);
    arm(camera, buffer);
    EXPECT_TRUE(frame_is_whole(module_->wait_frame(camera), width, height, 16));
    ASSERT_EQ(kx_sim_camera_unplug_in_next_frame(cameras_[0]->get(), 4), 1);
    EXPECT_TRUE(log.wait_for(module_name, "acq_function() - drv->read() failed"));
    char reply[128];
    EXPECT_EQ(module_->set_data(camera, "stop", reply, sizeof reply), KX_ERROR_DEVICE_DISCONNECTED)
        << "the camera that left took the stop";
    std::vector<std::uint8_t> after_unplug = buffer.bytes;
    close(camera);
    EXPECT_EQ(buffer.bytes, after_unplug);
}

TEST_F(Lifecycle, close_while_armed_and_streaming_frees_the_buffer_safely)
{
    void* camera = open_camera(camera_config("CLOS", width, height));
    auto buffer = std::make_unique<Frame_buffer>(width, height, 2);
    arm(camera, *buffer);
    EXPECT_TRUE(buffer->holds(module_->wait_frame(camera)));
    close(camera);
    buffer.reset();  // the sanitizer reports any write after this
    // The camera streams on to a new opening: a reader left over from the
    // closed one would be writing into the freed buffer meanwhile.
    camera = open("CLOS");
    Frame_buffer& next = frame_buffer(width, height, 2);
    arm(camera, next);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(next.holds(module_->wait_frame(camera)));
    stop(camera);
}

}  // namespace
}  // namespace camera_test
