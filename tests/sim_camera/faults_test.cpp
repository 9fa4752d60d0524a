/*
 * Injects faults into a simulated camera before use and checks what it sends and answers: a
 * damaged or truncated frame start, leaving the bus mid-frame, a stalled stream, and commands that
 * fail, have replies withheld, or are ignored. After a broken frame the tests read the next frame
 * whole with read_frame, which skips units until a valid frame start. The command tests check that
 * the fault affects exactly the given commands and replies, and what commands_received records.
 */
#include <gtest/gtest.h>

#include "frame_reader.h"
#include "sim/camera/camera_config.h"

namespace {

using sim_test::ask;
using sim_test::pull;
using sim_test::read_frame;

// 128 x 128 16-bit frames: three units each.
sim::Sim_camera& armed(sim::Sim_camera& camera) {
    // The reply is not checked, so a camera whose arm was made to fail still reaches the stream
    // checks.
    ask(camera, "arm");
    return camera;
}

// 128 × 128 × 2 = 32768 image bytes plus the metadata block need more than two 16380-byte unit
// payloads.
kx_sim_camera_config small_camera() {
    kx_sim_camera_config config = sim::default_camera_config();
    config.sensor_width = 128;
    config.sensor_height = 128;
    return config;
}

// Each flag says whether that part of the first unit is expected intact under the damage.
struct Damage_case {
    sim::Frame_damage damage;
    bool frame_prefix, magic, end_tag;
};

TEST(SimCameraFaults, DamagedFrameStartIsSentAndTheNextFrameIsWhole) {
    const Damage_case cases[] = {
        {sim::Frame_damage::prefix, false, true, true},
        {sim::Frame_damage::magic, true, false, true},
        {sim::Frame_damage::end_tag, true, true, false},
    };
    for (const auto& c : cases) {
        sim::Sim_camera camera(small_camera());
        // Set before arming so the damage falls on frame 1.
        camera.damage_next_frame(c.damage);
        armed(camera);
        const auto first = pull(camera);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->prefix == sim::frame_prefix, c.frame_prefix);
        EXPECT_EQ(sim_test::word32(first->data, 0) == KX_CAMERA_METADATA_MAGIC, c.magic);
        bool end_tag = false;
        // Walks the tag and value pairs after the magic the way read_block does.
        for (std::size_t pair = 1; 2 * pair + 1 < first->data.size() / 4; ++pair)
            end_tag = end_tag || sim_test::word32(first->data, 2 * pair) == KX_CAMERA_METADATA_ENDT;
        EXPECT_EQ(end_tag, c.end_tag);
        const auto next = read_frame(camera, 128, 128);
        ASSERT_TRUE(next);
        // Count 2 shows the damaged frame still used count 1.
        EXPECT_EQ(next->block.frame_count, 2u);
        EXPECT_TRUE(sim_test::carries_test_pattern(*next, 16));
    }
}

TEST(SimCameraFaults, TruncatedFrameIsFollowedByTheNextFrameStart) {
    sim::Sim_camera camera(small_camera());
    camera.truncate_next_frame(1);
    armed(camera);
    const auto cut = pull(camera);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->prefix, sim::frame_prefix);
    const auto next = read_frame(camera, 128, 128);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->block.frame_count, 2u);
}

TEST(SimCameraFaults, LeavingTheBusMidFrameEndsTheStream) {
    sim::Sim_camera camera(small_camera());
    // Two units come through; the third pull returns no bytes with leave_bus set, and after
    // unplugged there are still no bytes but leave_bus is clear.
    camera.leave_bus_in_next_frame(2);
    armed(camera);
    ASSERT_TRUE(pull(camera));
    ASSERT_TRUE(pull(camera));
    sim::Data_answer answer;
    EXPECT_FALSE(pull(camera, &answer));
    EXPECT_TRUE(answer.leave_bus);
    camera.unplugged();
    EXPECT_FALSE(pull(camera, &answer));
    EXPECT_FALSE(answer.leave_bus);
}

TEST(SimCameraFaults, StalledStreamSendsNothingUntilReleased) {
    sim::Sim_camera camera(small_camera());
    sim_test::Counting_link link;
    // Plugged in before the stall so wake-ups reach link; woken is taken after arm, so only the
    // release is counted.
    camera.plugged(link);
    camera.stall_stream(true);
    armed(camera);
    const int woken = link.data_ready_calls;
    sim::Data_answer answer;
    EXPECT_FALSE(pull(camera, &answer));
    // A stalled stream names no time to try again.
    EXPECT_FALSE(answer.retry_at);
    camera.stall_stream(false);
    EXPECT_EQ(link.data_ready_calls, woken + 1);
    const auto frame = read_frame(camera, 128, 128);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->block.frame_count, 1u);
}

TEST(SimCameraFaults, FailedCommandAnswersTheGivenReplyTheGivenNumberOfTimes) {
    sim::Sim_camera camera(sim::default_camera_config());
    // Only id uses up the count of two; the exp asked in between answers normally.
    camera.fail_command("id", "error: Initializing", 2);
    EXPECT_EQ(ask(camera, "id"), "error: Initializing");
    EXPECT_EQ(ask(camera, "exp"), "10000");
    EXPECT_EQ(ask(camera, "id"), "error: Initializing");
    EXPECT_EQ(ask(camera, "id"), "SIM0001");
}

TEST(SimCameraFaults, WithheldReplyTakesEffectAndIsSentLaterInOrder) {
    sim::Sim_camera camera(small_camera());
    sim_test::Counting_link link;
    camera.plugged(link);
    // Two exp replies are withheld by count, and the id reply is held back too so that late
    // replies keep the order of the commands; exp 5 took effect on arrival, as the withheld read
    // shows 5.
    camera.withhold_reply("exp", 2);
    EXPECT_FALSE(sim_test::send(camera, "exp 5")) << "answered at once";
    EXPECT_FALSE(sim_test::send(camera, "exp"));
    EXPECT_FALSE(sim_test::send(camera, "id")) << "a reply overtook the ones kept back";
    EXPECT_TRUE(link.late_replies.empty());
    camera.send_withheld_replies();
    EXPECT_EQ(link.late_replies, (std::vector<std::string>{"Success", "5", "SIM0001"}));
    EXPECT_EQ(ask(camera, "exp"), "5");
}

TEST(SimCameraFaults, IgnoredCommandIsReceivedButNeitherActedUponNorAnswered) {
    sim::Sim_camera camera(small_camera());
    // The second stop answers Success, so only one stop is ignored; both are recorded.
    camera.ignore_command("stop");
    armed(camera);
    EXPECT_FALSE(sim_test::send(camera, "stop"));
    EXPECT_TRUE(read_frame(camera, 128, 128)) << "the ignored stop stopped the stream";
    EXPECT_EQ(ask(camera, "stop"), "Success");
    EXPECT_EQ(camera.commands_received(), (std::vector<std::string>{"arm", "stop", "stop"}));
}

TEST(SimCameraFaults, FailedSetChangesNothing) {
    sim::Sim_camera camera(small_camera());
    // The failure on exp is used up by the set, so the read after it answers 10000; the failed arm
    // leaves nothing to pull.
    camera.fail_command("exp", "Command locked");
    camera.fail_command("arm", "FPGA not programmed");
    EXPECT_EQ(ask(camera, "exp 5"), "Command locked");
    EXPECT_EQ(ask(camera, "exp"), "10000");
    EXPECT_EQ(ask(camera, "arm"), "FPGA not programmed");
    EXPECT_FALSE(pull(camera)) << "streaming after a failed arm";
    EXPECT_EQ(camera.commands_received(), (std::vector<std::string>{"exp 5", "exp", "arm"}));
}

}  // namespace
