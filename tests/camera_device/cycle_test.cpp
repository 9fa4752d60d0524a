// Arm, stop and close again and again. Alone in its executable: it measures the whole process.
#include "camera_stack.h"
#include "tests/support/held_memory.h"

namespace camera_test {
namespace {

using Cycles = Camera_stack;

TEST_F(Cycles, arm_stop_close_cycles_leave_no_thread_or_memory_behind)
{
    const kx_sim_camera_config config = camera_config("CYCL", 64, 64);
    plug(config);
    bind_module();
    ASSERT_EQ(module_->device_ids(), "CYCL,.");
    auto cycle = [&] {
        void* camera = open("CYCL");
        Frame_buffer buffer(64, 64, 2);
        arm(camera, buffer);
        EXPECT_TRUE(buffer.holds(module_->wait_frame(camera)));
        stop(camera);
        close(camera);
    };
    for (int i = 0; i < 5; ++i)
        cycle();  // warm up allocator pools and lazily made threads
    std::size_t threads = platform::process_thread_count();
    std::size_t memory = held_memory();
    for (int i = 0; i < 100; ++i)
        cycle();
    EXPECT_LE(platform::process_thread_count(), threads);
    std::size_t now = held_memory();
    EXPECT_LT(now > memory ? now - memory : 0, 1024u * 1024) << "memory grew over 100 cycles";
}

}  // namespace
}  // namespace camera_test
