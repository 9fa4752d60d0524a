// Closing a camera while the transport's DATA worker is held up: the close
// waits for it, so the camera is free to open again afterwards.
#include "sim_stack.h"

#include "tests/support/log_capture.h"

#include <atomic>
#include <thread>

namespace {

constexpr const char* device_module = "KEXON_ORU_VN_CAMERA_DEVICE";

void stream_a_few_frames(void* camera)
{
    Received received;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    EXPECT_TRUE(eventually([&] { return received.count() >= 5; }));
    EXPECT_EQ(kx_camera_disarm(camera), 0);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
}

}  // namespace

// The worker is stuck in a request submission past the transport's wait for
// it (a thread starved under load): the transport's close gives up once, and
// the camera's close must try again rather than report success with the
// device still held.
TEST_F(SimulatedStack, CloseOutwaitsALateTransportWorkerAndTheCameraOpensAgain)
{
    Simulated_camera simulated(small_camera("LATE-ID", "LATE-SN"));
    void* camera = plug_and_open(simulated, "LATE-SN");
    ASSERT_NE(camera, nullptr);
    Received received;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    ASSERT_TRUE(eventually([&] { return received.count() >= 5; }));

    Log_capture log(Log_capture::Standard_error::silent);
    ASSERT_EQ(kx_sim_camera_block_data_requests(simulated.camera, 1), 1);
    ASSERT_TRUE(eventually([&] { return kx_sim_camera_blocked_data_requests(simulated.camera) == 1; }));
    std::atomic<bool> closed{false};
    int close_status = -1;
    std::thread closer([&] {
        close_status = kx_camera_close_camera(camera);
        closed = true;
    });
    bool gave_up_once = eventually([&] { return closed || log.has(device_module, "t_dev_close() failed"); });
    bool closed_under_the_worker = closed;
    kx_sim_camera_block_data_requests(simulated.camera, 0);
    closer.join();

    EXPECT_TRUE(gave_up_once);
    EXPECT_FALSE(closed_under_the_worker) << "the close reported success while the transport kept the device";
    EXPECT_EQ(close_status, 0);
    camera = open("LATE-SN");
    ASSERT_NE(camera, nullptr);
    stream_a_few_frames(camera);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}
