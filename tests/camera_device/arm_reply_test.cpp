// The camera's reply to "arm" and the frames of the run it starts, taken by
// another thread while the arm is under way.
#include "camera_stack.h"

#include "tests/support/barrier.h"

#include <atomic>
#include <thread>

namespace camera_test {
namespace {

// The reply lands at the buffer's start while the camera already streams and
// a poller takes frames: the reply never shares bytes with a frame, whichever
// comes first, so every polled frame keeps its block and its pixels. One slot
// per buffer makes every frame use the slot nearest the reply.
TEST_F(Camera_stack, a_frame_polled_while_another_thread_arms_never_holds_the_reply)
{
    constexpr int width = 64, height = 48, rounds = 200;
    void* camera = open_camera(camera_config("ARMPOLL", width, height));
    ASSERT_EQ(module_->set_data(camera, "image_poll_timeout_ms", const_cast<char*>("0"), 2), KX_OK);
    Frame_buffer& buffer = frame_buffer(width, height, 1);
    Barrier round(2);
    std::atomic<bool> armed{false};
    std::atomic<int> frames{0}, broken{0};
    std::thread poller([&] {
        for (int r = 0; r < rounds; ++r) {
            round.arrive_and_wait();
            while (!armed.load()) {
                std::uint64_t slot = module_->poll_frame(camera);
                if (!slot)
                    continue;
                ++frames;
                if (!frame_is_whole(slot, width, height, 16))
                    ++broken;
            }
            round.arrive_and_wait();
        }
    });
    for (int r = 0; r < rounds; ++r) {
        armed = false;
        round.arrive_and_wait();
        arm(camera, buffer);
        stop(camera);
        armed = true;
        round.arrive_and_wait();
        while (module_->poll_frame(camera) != 0) {
            // the frames left from this run: none is left for the next round's first polls
        }
    }
    poller.join();
    EXPECT_EQ(broken.load(), 0) << "of " << frames.load() << " frames";
}

}  // namespace
}  // namespace camera_test
