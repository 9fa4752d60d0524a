// The image size an arm's caller sized its buffer by ("dev_image_size"),
// against the camera's own, which the arm reads just before arming it.
#include "camera_stack.h"

#include <algorithm>

namespace camera_test {
namespace {

// Another thread changed the region between the caller's read of the size
// and the arm's: slots cut by either size would be read by the other. The
// arm is refused and leaves no run; the announcement was for that arm only,
// so the next one, without it, arms on the camera's size.
TEST_F(Camera_stack, an_arm_announced_another_image_size_than_the_cameras_is_refused_and_leaves_no_run)
{
    constexpr int width = 64, height = 48;
    void* camera = open_camera(camera_config("ARMSIZE", width, height));
    Frame_buffer& buffer = frame_buffer(width, height, 2);
    std::int32_t read_before[2] = {width, height / 2};
    ASSERT_EQ(module_->set_data(camera, "dev_image_size", read_before, sizeof read_before), KX_OK);
    ASSERT_EQ(module_->set_data(camera, "image_metadata", const_cast<char*>("on"), 3), KX_OK);
    EXPECT_EQ(module_->set_data(camera, "arm", buffer.data(), buffer.size()), KX_ERROR_SET_DATA);
    std::vector<std::string> received = cameras_[0]->commands();
    EXPECT_EQ(std::find(received.begin(), received.end(), "dev_image_size"), received.end());
    EXPECT_EQ(std::find(received.begin(), received.end(), "arm"), received.end());
    EXPECT_EQ(module_->poll_frame(camera), 0u);

    arm(camera, buffer);
    EXPECT_TRUE(frame_is_whole(module_->wait_frame(camera), width, height, 16));
    EXPECT_EQ(module_->set_data(camera, "dev_image_size", read_before, sizeof read_before - 1), KX_ERROR_SET_DATA);
}

}  // namespace
}  // namespace camera_test
