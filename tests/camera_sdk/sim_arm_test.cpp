// Arming the simulated camera: the reply to "arm" and the frames that follow.
#include "sim_stack.h"

// The reply to "arm" lands where the first frame slot starts, while the camera
// already streams: a frame written there before the reply is read races it.
// One slot per buffer makes every round use that slot.
TEST_F(SimulatedStack, ArmReplyIsReadBeforeAFrameTakesItsSlot)
{
    Simulated_camera simulated(small_camera("ARM-ID-1", "ARM-SN-1"));
    void* camera = plug_and_open(simulated, "ARM-SN-1");
    ASSERT_NE(camera, nullptr);
    Received received;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    for (int round = 0; round < 30; ++round) {
        std::size_t before = received.count();
        ASSERT_EQ(kx_camera_arm(camera, 1), 0) << "round " << round << ": " << kx_camera_get_last_error();
        ASSERT_TRUE(eventually([&] { return received.count() > before; })) << "round " << round;
        ASSERT_EQ(kx_camera_disarm(camera), 0) << "round " << round;
    }
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
}

// Frames are cut by the camera's image size: overrides bigger than it would
// describe each frame past its slot, so the arm is refused; overrides of the
// camera's own size describe its frames exactly.
TEST_F(SimulatedStack, ImageSizeOverridesOtherThanTheCamerasAreRefused)
{
    Simulated_camera simulated(small_camera("ARM-ID-2", "ARM-SN-2"));
    void* camera = plug_and_open(simulated, "ARM-SN-2");
    ASSERT_NE(camera, nullptr);
    Received received;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(_set_image_size_overrides(camera, 256, 256), 0);
    received.pixels = 256 * 256;  // what a callback trusting the overrides reads
    EXPECT_EQ(kx_camera_arm(camera, 2), KX_CAMERA_INVALID_PARAMETER);
    EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid parameter");
    EXPECT_EQ(received.count(), 0u);

    ASSERT_EQ(_set_image_size_overrides(camera, 64, 48), 0);
    received.pixels = 64 * 48;
    ASSERT_EQ(kx_camera_arm(camera, 2), 0) << kx_camera_get_last_error();
    ASSERT_TRUE(eventually([&] { return received.count() >= 3; }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
}
