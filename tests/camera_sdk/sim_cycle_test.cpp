// Open, arm, disarm and close again and again over the installed stack. Alone
// in its executable: it measures the whole process.
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/support/held_memory.h"
#include "kx_camera_sdk.h"
#include "sim/camera_api/kx_sim_camera.h"

namespace {

// Counts each frame delivered to the callback; context must point to a std::atomic<int> that
// outlives the arm, which each cycle provides as its own local counter.
void count_frame(void*, unsigned short*, int, unsigned char*, int, void* context)
{
    ++*static_cast<std::atomic<int>*>(context);
}

}  // namespace

TEST(Cycles, HundredOpenArmDisarmCloseCyclesLeaveNoThreadOrMemoryBehind)
{
    kx_sim_camera_config config;
    kx_sim_camera_default_config(&config);
    std::snprintf(config.serial_number, sizeof config.serial_number, "CYCLE-SN");
    config.sensor_width = 64;
    config.sensor_height = 64;
    kx_sim_camera* simulated = kx_sim_camera_create(&config, nullptr, 0);
    ASSERT_NE(simulated, nullptr);
    ASSERT_TRUE(kx_sim_camera_plug(simulated));
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[64] = {};
    // Discovery is retried because a just-plugged camera need not be listed at once.
    ASSERT_TRUE(eventually([&] {
        return kx_camera_discover_available_cameras(serials, sizeof serials) == 0 && std::strstr(serials, "CYCLE-SN");
    }));

    // An ASSERT failing inside this lambda returns only from the lambda, not from the test, so the
    // loop below checks HasFatalFailure to stop cycling.
    auto cycle = [&] {
        void* camera = nullptr;
        std::atomic<int> frames{0};
        ASSERT_EQ(kx_camera_open_camera("CYCLE-SN", &camera), 0);
        ASSERT_EQ(kx_camera_set_frame_available_callback(camera, count_frame, &frames), 0);
        ASSERT_EQ(kx_camera_arm(camera, 2), 0);
        ASSERT_TRUE(eventually([&] { return frames > 0; }));
        ASSERT_EQ(kx_camera_disarm(camera), 0);
        ASSERT_EQ(kx_camera_close_camera(camera), 0);
    };
    for (int i = 0; i < 5; ++i)
        cycle();  // warm up allocator pools and lazily made threads
    // The baseline is read after the warm-up cycles, so pools and threads first made there do not
    // count as growth.
    std::size_t threads = platform::process_thread_count();
    std::size_t memory = camera_test::held_memory();
    for (int i = 0; i < 100; ++i) {
        cycle();
        if (HasFatalFailure())
            break;
    }
    EXPECT_LE(platform::process_thread_count(), threads);
    std::size_t now = camera_test::held_memory();
    // The unsigned difference is taken only when memory grew; shrinking counts as 0, e.g. 5.0 MB
    // before and 5.5 MB after gives 0.5 MB, under the 1 MB bound.
    EXPECT_LT(now > memory ? now - memory : 0, 1024u * 1024) << "memory grew over 100 cycles";
    EXPECT_EQ(kx_camera_close_sdk(), 0);
    kx_sim_camera_destroy(simulated);
}
