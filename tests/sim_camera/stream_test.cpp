/*
 * Checks that the simulated camera streams frames which reassemble into its test pattern, and that
 * commands control when the frames come. Each test builds its own Sim_camera from a camera_of
 * configuration, sends text commands with ask, and reads the stream either one unit at a time with
 * pull or as whole frames with read_frame. The order of commands matters throughout: nothing is
 * sent before "arm", a triggered camera also needs "start", and "stop" or an unplug ends the run
 * until the next "arm". The tests also cover wakeups sent to a plugged link, retry times set by
 * the frame rate, commands sent from another thread, and the count of frames sent whole.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "frame_reader.h"
#include "sim/camera/test_pattern.h"
#include "test_cameras.h"

namespace {

using sim_test::ask;
using sim_test::pull;
using sim_test::read_frame;

// Starts from the default configuration and overrides only the sensor size, bit depth and packing,
// so any other field, such as frame_rate, keeps its default unless the test sets it afterwards.
kx_sim_camera_config camera_of(int width, int height, int bit_depth = 16, bool packed = false) {
    kx_sim_camera_config config = sim::default_camera_config();
    config.sensor_width = width;
    config.sensor_height = height;
    config.bit_depth = bit_depth;
    config.packed_12bit = packed;
    return config;
}

// units is the number of stream units that read_frame reports the frame arrived in.
struct Shape_case {
    int width, height, bit_depth;
    bool packed;
    std::size_t units;
};

// Each shape is armed for two frames, and the test reads both so that frame counts 1 and 2 and the
// header fields are checked on every frame. format must be 1 for packed 12-bit frames and 0
// otherwise, and image_offset times 8 must equal bytes.
TEST(SimCameraStream, FramesReassembleToTheTestPatternCarryingTheFrameCount) {
    const Shape_case cases[] = {
        {2048, 2048, 16, false, 513},
        {2048, 2048, 12, true, 385},
        {1440, 1080, 12, false, 190},
        {4096, 4, 12, true, 2},  // packed groups straddle the unit boundary
        {4, 1, 16, false, 1},
        {100, 7, 12, true, 1},
        {64, 64, 8, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " bits " << c.bit_depth
                                        << (c.packed ? " packed" : ""));
        sim::Sim_camera camera(camera_of(c.width, c.height, c.bit_depth, c.packed));
        ASSERT_EQ(ask(camera, "nframes 2"), "Success");
        ASSERT_EQ(ask(camera, "arm"), "Success");
        // Both frames must carry the same layout, so a second frame built with stale state would
        // fail here.
        for (std::uint32_t count : {1u, 2u}) {
            const auto frame = read_frame(camera, c.width, c.height);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->units, c.units);
            EXPECT_EQ(frame->block.frame_count, count);
            EXPECT_EQ(frame->block.format, c.packed ? 1u : 0u);
            EXPECT_EQ(frame->block.image_offset * 8, frame->block.bytes);
            EXPECT_EQ(frame->pixels.size(), static_cast<std::size_t>(c.width) * c.height);
            EXPECT_TRUE(sim_test::carries_test_pattern(*frame, c.bit_depth));
        }
    }
}

// As a worked example, the three words, read as little-endian bytes, form the 48-bit value
// 0xCBA987654321, and the pixels are its 12-bit fields taken from the low end.
TEST(SimCameraStream, PackingMatchesTheDocumentedUnpacking) {
    // Bytes 21 43 65 87 A9 CB hold the pixels 321, 654, 987, CBA.
    EXPECT_EQ(sim::pack_12bit(0x321, 0x654, 0x987, 0xCBA), (std::array<std::uint16_t, 3>{0x4321, 0x8765, 0xCBA9}));
}

// The roi corners are inclusive: 143 - 16 + 1 = 128 columns and 39 - 8 + 1 = 32 lines. hbin 2 then
// halves the width to 64, which gives the 64 x 32 frame read below.
TEST(SimCameraStream, FramesFollowTheRoiAndBinning) {
    sim::Sim_camera camera(camera_of(256, 64, 12, true));
    ASSERT_EQ(ask(camera, "roi 16 8 143 39"), "Success");
    ASSERT_EQ(ask(camera, "hbin 2"), "Success");
    ASSERT_EQ(ask(camera, "arm"), "Success");
    const auto frame = read_frame(camera, 64, 32);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixels.size(), 64u * 32u);
    EXPECT_TRUE(sim_test::carries_test_pattern(*frame, 12));
}

// Exactly nframes frames come after arm, with no frame before it and no frame after the third.
TEST(SimCameraStream, FreeRunningCameraSendsNframesAfterArmThenFallsSilent) {
    sim::Sim_camera camera(camera_of(64, 64));
    ask(camera, "nframes 3");
    EXPECT_FALSE(pull(camera)) << "frames before arm";
    ask(camera, "arm");
    for (std::uint32_t count : {1u, 2u, 3u}) {
        const auto frame = read_frame(camera, 64, 64);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->block.frame_count, count);
    }
    EXPECT_FALSE(pull(camera));
}

// The "start" sent before "arm" must not be kept. Within one arm, each later start sends an
// nframes burst and the frame count carries on across bursts, giving 1, 2 and then 3, 4.
TEST(SimCameraStream, TriggeredCameraSendsOneBurstPerStart) {
    sim::Sim_camera camera(camera_of(64, 64));
    ask(camera, "hwtrig std hi");
    ask(camera, "nframes 2");
    ask(camera, "start");
    ask(camera, "arm");
    EXPECT_FALSE(pull(camera)) << "frames before start";
    for (std::uint32_t first : {1u, 3u}) {
        ask(camera, "start");
        for (std::uint32_t count : {first, first + 1}) {
            const auto frame = read_frame(camera, 64, 64);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->block.frame_count, count);
        }
        EXPECT_FALSE(pull(camera));
    }
}

// No nframes is set here, so the burst runs until stopped. After five whole frames, the next pull
// is the first unit of the sixth frame, which carries frame_prefix. Once stop is sent, that
// frame's two remaining units still arrive and nothing comes after them.
TEST(SimCameraStream, StopEndsAnUnlimitedBurstAfterTheFrameBeingSent) {
    sim::Sim_camera camera(camera_of(128, 128));  // 3 units a frame
    ask(camera, "arm");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(read_frame(camera, 128, 128));
    const auto started = pull(camera);
    ASSERT_TRUE(started);
    ASSERT_EQ(started->prefix, sim::frame_prefix);
    ask(camera, "stop");
    for (int i = 0; i < 2; ++i) {
        const auto unit = pull(camera);
        ASSERT_TRUE(unit) << "frame cut short by stop";
        EXPECT_NE(unit->prefix, sim::frame_prefix);
    }
    EXPECT_FALSE(pull(camera));
}

// The stop leaves the second frame unread, yet the next arm must still count from 1.
TEST(SimCameraStream, EachArmCountsFramesFromOne) {
    sim::Sim_camera camera(camera_of(64, 64));
    ask(camera, "nframes 2");
    for (int run = 0; run < 2; ++run) {
        ask(camera, "arm");
        const auto frame = read_frame(camera, 64, 64);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->block.frame_count, 1u);
        ask(camera, "stop");
    }
}

// Counting_link records each data_ready call. In triggered mode, arm alone must not wake the
// reader, and start wakes it exactly once. After unplugged, a further arm and start must leave the
// count unchanged.
TEST(SimCameraStream, CameraWakesTheReaderWhenFramesBecomeAvailable) {
    sim::Sim_camera camera(camera_of(64, 64));
    sim_test::Counting_link link;
    camera.plugged(link);
    ask(camera, "hwtrig std");
    ask(camera, "arm");
    EXPECT_EQ(link.data_ready_calls, 0);
    ask(camera, "start");
    EXPECT_EQ(link.data_ready_calls, 1);
    camera.unplugged();
    ask(camera, "arm");
    ask(camera, "start");
    EXPECT_EQ(link.data_ready_calls, 1) << "woke a bus it has left";
}

// At 4 frames a second the next frame is due 250 ms later, so the pull made right after the first
// frame fails and names a retry time no later than that.
TEST(SimCameraStream, FrameRateMakesTheReaderAskAgainWhenTheNextFrameIsDue) {
    kx_sim_camera_config config = camera_of(16, 16);
    config.frame_rate = 4;
    sim::Sim_camera camera(config);
    ask(camera, "arm");
    ASSERT_TRUE(read_frame(camera, 16, 16));
    sim::Data_answer answer;
    ASSERT_FALSE(pull(camera, &answer));
    ASSERT_TRUE(answer.retry_at);
    EXPECT_LE(*answer.retry_at, std::chrono::steady_clock::now() + std::chrono::milliseconds(250));
    // Sleeps may end a little early; the camera then names the time again.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop keeps sleeping until the retry time the camera names last, because a sleep that
    // ends early gets a fresh retry_at back. The ten-second limit keeps a camera that never
    // delivers from hanging the test.
    while (answer.retry_at && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_until(*answer.retry_at);
        if (const auto frame = read_frame(camera, 16, 16, &answer)) {
            EXPECT_EQ(frame->block.frame_count, 2u);
            return;
        }
    }
    FAIL() << "no second frame";
}

// While frames stream, another thread keeps changing the exposure, asks for an roi that must be
// refused mid-run, and calls stall_stream(false) and commands_received. The reader must still see
// 50 whole frames in order, each carrying the pattern.
TEST(SimCameraStream, CommandsFromAnotherThreadLeaveTheStreamWhole) {
    sim::Sim_camera camera(camera_of(256, 128, 12, true));
    ask(camera, "arm");
    std::atomic<bool> done{false};
    std::thread commander([&] {
        for (int i = 0; !done; ++i) {
            ask(camera, "exp " + std::to_string(i % 1000));
            ask(camera, "roi 0 0 255 127");  // refused while running
            camera.stall_stream(false);
            camera.commands_received();
        }
    });
    // The reading runs in a lambda so that a failing ASSERT returns only from the lambda. done is
    // then still set and the thread joined, whereas a joinable std::thread destroyed at the end of
    // the test would call std::terminate.
    const auto read_frames = [&] {
        for (std::uint32_t count = 1; count <= 50; ++count) {
            const auto frame = read_frame(camera, 256, 128);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->block.frame_count, count);
            EXPECT_TRUE(sim_test::carries_test_pattern(*frame, 12));
        }
    };
    read_frames();
    done = true;
    commander.join();
}

// frames_sent counts only frames whose every unit went out. truncate_next_frame(2) makes the next
// frame end after two pulls, so after one whole frame, one cut frame and another whole frame, the
// count is 2 and not 3.
TEST(SimCameraStream, CountsTheFramesSentWholeOnly) {
    sim::Sim_camera camera(camera_of(64, 600));  // 5 units a frame
    ask(camera, "arm");
    EXPECT_EQ(camera.frames_sent(), 0u);
    ASSERT_TRUE(read_frame(camera, 64, 600));
    EXPECT_EQ(camera.frames_sent(), 1u);
    camera.truncate_next_frame(2);
    ASSERT_TRUE(pull(camera));
    ASSERT_TRUE(pull(camera));  // the truncated second frame
    ASSERT_TRUE(read_frame(camera, 64, 600));
    EXPECT_EQ(camera.frames_sent(), 2u);
}

// An unplug ends the acquisition, and plugging back in does not resume it: frames come again only
// after a fresh "arm".
TEST(SimCameraStream, UnplugEndsAcquisition) {
    sim::Sim_camera camera(camera_of(128, 128));
    sim_test::Counting_link link;
    camera.plugged(link);
    ask(camera, "arm");
    ASSERT_TRUE(pull(camera));
    camera.unplugged();
    EXPECT_FALSE(pull(camera));
    camera.plugged(link);
    EXPECT_FALSE(pull(camera)) << "still armed after a replug";
    EXPECT_EQ(ask(camera, "arm"), "Success");
    EXPECT_TRUE(read_frame(camera, 128, 128));
}

}  // namespace
