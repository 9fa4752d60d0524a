// Frames around a re-arm and frames taken by several threads at once, over the
// installed stack and a simulated camera that streams as fast as it is read.
#include "sim_stack.h"

#include "tests/support/barrier.h"

#include <atomic>
#include <thread>

namespace {

struct Polled {
    unsigned short* image = nullptr;
    int frame_count = 0;
    unsigned char* metadata = nullptr;
    int metadata_size = 0;
    int status = 0;

    // What the call answered describes a frame: its tag block, a count from
    // the run, the pixels just behind the block (read inside the call).
    bool answered_whole() const
    {
        return image && metadata && frame_count >= 1 &&
               reinterpret_cast<const unsigned char*>(image) - metadata == metadata_size;
    }
    // And every pixel is the camera's pattern for that count.
    bool whole() const
    {
        if (!answered_whole())
            return false;
        for (std::uint64_t i = 0; i < 64 * 48; ++i)
            if (image[i] != sim::test_pixel(i, static_cast<std::uint32_t>(frame_count), 16))
                return false;
        return true;
    }
};

Polled poll(void* camera)
{
    Polled p;
    p.status = kx_camera_get_pending_frame_or_null(camera, &p.image, &p.frame_count, &p.metadata, &p.metadata_size);
    return p;
}

// The next frame within the poll time-outs of a few seconds; an empty record when none came.
Polled next_frame(void* camera)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        Polled p = poll(camera);
        if (p.status != 0 || p.image)
            return p;
    }
    return {};
}

// The frame counts of each run, taken by polling or by the frame callback.
class Run_counts {
public:
    static void deliver(void*, unsigned short*, int frame_count, unsigned char*, int, void* context)
    {
        auto* self = static_cast<Run_counts*>(context);
        std::lock_guard lock(self->mutex_);
        self->counts_.push_back(frame_count);
    }
    void add(int frame_count)
    {
        std::lock_guard lock(mutex_);
        counts_.push_back(frame_count);
    }
    std::size_t size()
    {
        std::lock_guard lock(mutex_);
        return counts_.size();
    }
    std::vector<int> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(counts_, {});
    }

private:
    std::mutex mutex_;
    std::vector<int> counts_;
};

std::string listed(const std::vector<int>& counts)
{
    std::string text;
    for (int c : counts)
        text += std::to_string(c) + " ";
    return text;
}

}  // namespace

// Disarming and arming at full speed: frames of the run just stopped are still
// in flight when the next arm comes. Each run must begin with FCNT 1 and count
// up from there, by polling and by callback alike.
class FirstFrameAfterARearm : public SimulatedStack, public testing::WithParamInterface<bool> {};

TEST_P(FirstFrameAfterARearm, IsFrameOneOfTheNewRun)
{
    const bool by_callback = GetParam();
    Simulated_camera simulated(small_camera("REARM-ID", "REARM-SN"));
    void* camera = plug_and_open(simulated, "REARM-SN");
    ASSERT_NE(camera, nullptr);
    Run_counts counts;
    if (by_callback) {
        ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Run_counts::deliver, &counts), 0);
    }
    for (int run = 0; run < 40; ++run) {
        ASSERT_EQ(kx_camera_arm(camera, 4), 0) << "run " << run << ": " << kx_camera_get_last_error();
        if (by_callback) {
            ASSERT_TRUE(eventually([&] { return counts.size() >= 3; })) << "run " << run;
        } else {
            for (int k = 0; k < 3; ++k) {
                Polled p = next_frame(camera);
                ASSERT_EQ(p.status, 0) << "run " << run;
                ASSERT_NE(p.image, nullptr) << "run " << run;
                counts.add(p.frame_count);
            }
        }
        ASSERT_EQ(kx_camera_disarm(camera), 0) << "run " << run;
        std::vector<int> run_counts = counts.take();
        ASSERT_EQ(run_counts.front(), 1) << "run " << run << " counted " << listed(run_counts);
        ASSERT_TRUE(std::is_sorted(run_counts.begin(), run_counts.end()) &&
                    std::adjacent_find(run_counts.begin(), run_counts.end()) == run_counts.end())
            << "run " << run << " counted " << listed(run_counts);
    }
}

INSTANTIATE_TEST_SUITE_P(Taken, FirstFrameAfterARearm, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ByCallback" : "ByPolling"; });

// Two threads poll one camera while a third re-arms it. Each poller's frame
// stays whole until that poller's next call, whatever the other one takes,
// and no call reads a slot the re-arm has handed to the camera again.
TEST_F(SimulatedStack, TwoPollersKeepTheirFramesWhileAThirdRearms)
{
    Simulated_camera simulated(small_camera("TWOPOLL-ID", "TWOPOLL-SN"));
    void* camera = plug_and_open(simulated, "TWOPOLL-SN");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_image_poll_timeout(camera, 0), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);
    constexpr int rounds = 60;
    Barrier phase(3);
    std::atomic<bool> rearmed{false};
    std::atomic<int> broken{0};
    std::atomic<int> frames{0};
    auto poller = [&] {
        for (int round = 0; round < rounds; ++round) {
            phase.arrive_and_wait();
            // While the camera is re-armed: what each call answers must be whole.
            while (!rearmed.load()) {
                Polled p = poll(camera);
                if (p.status == 0 && p.image && !p.answered_whole())
                    ++broken;
            }
            phase.arrive_and_wait();
            // Then each poller reads its frames in full while the other polls.
            for (int k = 0; k < 20; ++k) {
                Polled p = poll(camera);
                if (p.status != 0 || !p.image)
                    continue;
                ++frames;
                if (!p.whole())
                    ++broken;
            }
            phase.arrive_and_wait();
        }
    };
    std::thread first(poller), second(poller);
    for (int round = 0; round < rounds; ++round) {
        rearmed = false;
        phase.arrive_and_wait();
        EXPECT_EQ(kx_camera_disarm(camera), 0);
        EXPECT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
        rearmed = true;
        phase.arrive_and_wait();
        phase.arrive_and_wait();
    }
    first.join();
    second.join();
    EXPECT_EQ(kx_camera_disarm(camera), 0);
    EXPECT_EQ(broken.load(), 0) << "of " << frames.load() << " frames";
    EXPECT_GT(frames.load(), 0);
}
