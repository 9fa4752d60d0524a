// A camera with a frame rate captures on its own clock: frames wait in its
// on-board buffer, and those that find it full are dropped and counted.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "frame_reader.h"
#include "sim/camera/camera_config.h"

namespace {

using namespace std::chrono_literals;
using sim_test::ask;
using sim_test::pull;
using sim_test::read_frame;

// The camera's time, moved by the test alone.
struct Manual_clock {
    // Starts at the clock's epoch and moves only when a test changes it.
    std::chrono::steady_clock::time_point now{};
    // The lambda holds this, so the clock must outlive the camera; each test declares it first, so
    // it is destroyed last.
    sim::Sim_camera::Clock source() {
        return [this] { return now; };
    }
};

kx_sim_camera_config paced(int width, int height, double frame_rate, int buffer_frames, int bit_depth = 16,
                           bool packed = false) {
    kx_sim_camera_config config = sim::default_camera_config();
    config.sensor_width = width;
    config.sensor_height = height;
    config.bit_depth = bit_depth;
    config.packed_12bit = packed;
    config.frame_rate = frame_rate;
    config.onboard_buffer_frames = buffer_frames;
    return config;
}

// Collects frame counts until read_frame gets no unit, which covers the buffered frames and stops
// before any not yet captured.
std::vector<std::uint32_t> frame_counts_until_silent(sim::Sim_camera& camera, int width, int height) {
    std::vector<std::uint32_t> counts;
    while (const auto frame = read_frame(camera, width, height)) counts.push_back(frame->block.frame_count);
    return counts;
}

struct Away_case {
    const char* name;
    int buffer_frames;
    std::chrono::milliseconds away;  // at 100 frames per second
    std::vector<std::uint32_t> sent;  // frame counts the reader gets on its return
    std::uint64_t dropped;
};

// At 100 frames per second the period is 10 ms and frame 1 is captured at arm. 95 ms captures
// frames at 0, 10, ..., 90 ms: 10 frames, 4 kept, 6 dropped. 1000 s captures 0 to 1000000 ms:
// 100001 frames, 2 kept, 99999 dropped.
TEST(SimCameraOnboardBuffer, AReaderAwayGetsTheBufferedFramesAndTheRestAreDropped) {
    const Away_case cases[] = {
        {"away less than a period", 4, 5ms, {1}, 0},
        {"buffer just filled", 4, 35ms, {1, 2, 3, 4}, 0},
        {"buffer overrun", 4, 95ms, {1, 2, 3, 4}, 6},
        {"one-frame buffer", 1, 95ms, {1}, 9},
        {"away a long time", 2, 1000s, {1, 2}, 99999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Manual_clock clock;
        sim::Sim_camera camera(paced(64, 64, 100, c.buffer_frames), clock.source());
        ASSERT_EQ(ask(camera, "arm"), "Success");
        clock.now += c.away;
        EXPECT_EQ(frame_counts_until_silent(camera, 64, 64), c.sent);
        EXPECT_EQ(camera.dropped_frames(), c.dropped);
    }
}

TEST(SimCameraOnboardBuffer, AReaderThatKeepsPaceLosesNothing) {
    Manual_clock clock;
    sim::Sim_camera camera(paced(64, 64, 100, 1), clock.source());
    ask(camera, "arm");
    // Moving the clock just to retry_at after each frame makes each capture find the one-frame
    // buffer empty.
    for (std::uint32_t count = 1; count <= 50; ++count) {
        const auto frame = read_frame(camera, 64, 64);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->block.frame_count, count);
        sim::Data_answer answer;
        ASSERT_FALSE(pull(camera, &answer)) << "a frame before its time";
        ASSERT_TRUE(answer.retry_at);
        clock.now = *answer.retry_at;
    }
    EXPECT_EQ(camera.dropped_frames(), 0u);
}

// 256 × 256 × 2 = 131072 image bytes need 9 payloads of 16380 bytes.
TEST(SimCameraOnboardBuffer, TheFrameBeingSentHoldsItsPlace) {
    Manual_clock clock;
    sim::Sim_camera camera(paced(256, 256, 100, 2), clock.source());  // 9 units a frame
    ask(camera, "arm");
    ASSERT_TRUE(pull(camera));  // frame 1 begins
    clock.now += 25ms;          // frames 2 and 3 are captured: room for one
    // The rest of frame 1 carries no frame-start prefix, so read_frame skips it; frame 2 takes the
    // free slot and frame 3 is dropped.
    EXPECT_EQ(frame_counts_until_silent(camera, 256, 256), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(camera.dropped_frames(), 1u);
}

struct Pattern_case {
    const char* name;
    int bit_depth;
    bool packed;
};

// Frames that follow a gap, far into the count, still carry their own pattern.
TEST(SimCameraOnboardBuffer, AFrameAfterDroppedOnesCarriesItsFrameCountAndPattern) {
    // 4096 × 4 = 16384 pixels; 12-bit packing makes 2 × (3 × 16384 / 4) = 24576 image bytes.
    const Pattern_case cases[] = {{"16 bits", 16, false}, {"12 bits packed", 12, true}, {"8 bits", 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Manual_clock clock;
        sim::Sim_camera camera(paced(4096, 4, 1000, 1, c.bit_depth, c.packed), clock.source());
        ask(camera, "arm");
        // At 1000 per second, 0 to 70001 ms captures 70002 frames; the one-frame buffer keeps
        // frame 1 and drops 70001.
        clock.now += 70001ms;  // frames 1 to 70002: 1 kept
        ASSERT_EQ(frame_counts_until_silent(camera, 4096, 4), (std::vector<std::uint32_t>{1}));
        for (std::uint32_t count = 70003; count < 70008; ++count) {
            clock.now += 1ms;
            const auto frame = read_frame(camera, 4096, 4);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->block.frame_count, count);
            // Pixel 0 of frame 70003 must read 70003 & 0xFFFF = 4467 at 16 bits, & 4095 = 371 at
            // 12 and & 255 = 115 at 8.
            EXPECT_TRUE(sim_test::carries_test_pattern(*frame, c.bit_depth));
        }
        EXPECT_EQ(camera.dropped_frames(), 70001u);
    }
}

TEST(SimCameraOnboardBuffer, DroppedFramesCountAgainstTheBurst) {
    Manual_clock clock;
    sim::Sim_camera camera(paced(64, 64, 100, 1), clock.source());
    ask(camera, "nframes 5");
    ask(camera, "arm");
    clock.now += 1s;
    // A burst of 5 into a one-frame buffer keeps frame 1 and drops 2 to 5; the dropped frames end
    // the burst, so no more are captured in the rest of the second.
    EXPECT_EQ(frame_counts_until_silent(camera, 64, 64), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(camera.dropped_frames(), 4u);
}

TEST(SimCameraOnboardBuffer, StopDiscardsTheFramesNotBegun) {
    Manual_clock clock;
    sim::Sim_camera camera(paced(64, 64, 100, 4), clock.source());
    ask(camera, "arm");
    // Frames at 0, 10, 20 and 30 ms fill the buffer of 4, and none of them has begun sending.
    clock.now += 35ms;
    ask(camera, "stop");
    EXPECT_FALSE(pull(camera));
    clock.now += 1s;
    // Frames discarded by stop are not counted as dropped, and no capture happens after stop.
    EXPECT_EQ(camera.dropped_frames(), 0u) << "captured after stop";
}

TEST(SimCameraOnboardBuffer, ACameraWithoutFrameRateNeverDrops) {
    Manual_clock clock;
    // Without a frame rate or buffer, frames are made as they are read, so 1000 s of waiting still
    // yields 1, 2 and 3.
    sim::Sim_camera camera(paced(64, 64, 0, 0), clock.source());
    ask(camera, "arm");
    clock.now += 1000s;
    for (std::uint32_t count : {1u, 2u, 3u}) {
        const auto frame = read_frame(camera, 64, 64);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->block.frame_count, count);
    }
    EXPECT_EQ(camera.dropped_frames(), 0u);
}

}  // namespace
