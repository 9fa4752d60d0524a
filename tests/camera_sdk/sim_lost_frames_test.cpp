// Frames the stream loses, over the installed stack and a simulated camera
// that sends one frame at each arm and each software trigger: a run whose
// first frame is damaged, frames of a stopped run still in transit when the
// next arm comes, a unit the camera ends short. A lost frame shows as a gap in
// the frame counts; every frame delivered is whole. By polling and by callback.
#include "sim_stack.h"

#include "tests/support/named_case.h"

#include <vector>

namespace {

// The frames of one camera, taken by its frame callback or by polling into one record.
class Frames_taken {
public:
    Frames_taken(void* camera, bool by_callback, std::uint64_t pixels) : camera_(camera), by_callback_(by_callback)
    {
        received_.pixels = pixels;
        if (by_callback) {
            EXPECT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received_), 0);
        }
    }

    // Waits until frames have been taken in all; false when they do not come.
    bool reach(std::size_t frames)
    {
        return eventually([&] {
            if (!by_callback_)
                poll();
            return received_.count() >= frames;
        });
    }
    std::vector<int> counts()
    {
        std::lock_guard lock(received_.mutex);
        return received_.counts;
    }
    bool all_exact()
    {
        std::lock_guard lock(received_.mutex);
        return received_.all_exact;
    }

private:
    void poll()
    {
        unsigned short* image = nullptr;
        int frame_count = 0;
        unsigned char* metadata = nullptr;
        int metadata_size = 0;
        if (kx_camera_get_pending_frame_or_null(camera_, &image, &frame_count, &metadata, &metadata_size) == 0 && image)
            Received::deliver(camera_, image, frame_count, metadata, metadata_size, &received_);
    }

    void* camera_;
    bool by_callback_;
    Received received_;
};

// Frames in transit go on coming after the stop for longer than an arm takes,
// each well within the quiet time that ends a stopped run's stream...
constexpr int close_behind_ms = 10;
// ...or each after a silence longer than that quiet time.
constexpr int far_apart_ms = 150;
constexpr int farther_apart_ms = 300;
// More frames than the transfers the module keeps at the device: with the
// transport held up, the camera is left with frames and no request to send them in.
constexpr int beyond_the_transfers = 12;
constexpr int held_up_ms = 300;
// Two counts below where the 32-bit count runs over.
constexpr std::uint32_t near_the_top = 0xFFFFFFFE;

struct Rearm_case {
    const char* name;
    bool by_callback;
    int in_transit;           // frames of the stopped run still on their way at the re-arm
    int apart_ms;             // between them, the first that long after the stop
    int held_up_ms;           // the transport's data requests held up from just before the disarm (0: never)
    bool armed_between;       // armed and disarmed once more before the re-arm, too soon for a frame of its own
    int first_damage;         // how the new run's first frame is damaged (KX_SIM_DAMAGE_*; 0: it is not)
    std::vector<int> counts;  // the new run's frames delivered
    std::uint32_t first_count = 1;  // the stopped run's first FCNT
    int stopped_frames = 1;         // frames taken of the stopped run

    friend void PrintTo(const Rearm_case& c, std::ostream* out) { *out << c.name; }
};

}  // namespace

class LostFrames : public SimulatedStack {
protected:
    // Opens the camera to send one frame at each arm and each software trigger.
    void* open_one_frame_per_trigger(const Simulated_camera& simulated, const char* serial_number)
    {
        void* camera = plug_and_open(simulated, serial_number);
        if (camera) {
            EXPECT_EQ(kx_camera_set_frames_per_trigger_zero_for_unlimited(camera, 1), 0);
        }
        return camera;
    }
};

class AcrossARearm : public LostFrames, public testing::WithParamInterface<Rearm_case> {};

// A frame or a few taken, disarm, arm at once, five triggers. Frames still in
// transit from the stopped run are not the new run's, whether they come close
// behind one another, after silences longer than the stream's quiet time,
// while the host does not ask for them, after a run in between that showed no
// count, or after the stopped run's 32-bit count ran over (within the run, or
// up to its very top); a new run whose first frame is damaged (its tag block
// unreadable, or its start not recognisable) loses that frame alone (its count
// is missing), not the run.
TEST_P(AcrossARearm, OnlyTheNewRunsWholeFramesAreDelivered)
{
    const Rearm_case& c = GetParam();
    Simulated_camera simulated(small_camera("REARM-LOST-ID", "REARM-LOST-SN"));
    void* camera = open_one_frame_per_trigger(simulated, "REARM-LOST-SN");
    ASSERT_NE(camera, nullptr);
    Frames_taken taken(camera, c.by_callback, 64 * 48);
    if (c.first_count != 1) {
        ASSERT_TRUE(kx_sim_camera_count_from_at_next_arm(simulated.camera, c.first_count));
    }
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    ASSERT_TRUE(taken.reach(1));
    for (int frame = 2; frame <= c.stopped_frames; ++frame) {
        ASSERT_EQ(kx_camera_issue_software_trigger(camera), 0);
        ASSERT_TRUE(taken.reach(frame));
    }
    if (c.in_transit > 0) {
        ASSERT_TRUE(kx_sim_camera_keep_in_transit_at_next_stop(simulated.camera, c.in_transit, c.apart_ms));
    }
    if (c.held_up_ms > 0) {
        ASSERT_TRUE(kx_sim_camera_block_data_requests_for(simulated.camera, c.held_up_ms));
    }
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    if (c.armed_between) {
        ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
        ASSERT_EQ(kx_camera_disarm(camera), 0);
    }
    if (c.first_damage) {
        ASSERT_TRUE(kx_sim_camera_damage_next_frame(simulated.camera, c.first_damage));
    }
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();

    // Each trigger once the frame before it has gone out: the camera sends every one.
    ASSERT_TRUE(eventually(
        [&] { return kx_sim_camera_frames_sent(simulated.camera) == c.stopped_frames + c.in_transit + 1; }));
    std::size_t delivered = c.stopped_frames + (c.first_damage ? 0 : 1);
    ASSERT_TRUE(taken.reach(delivered));
    for (int trigger = 1; trigger <= 5; ++trigger) {
        ASSERT_EQ(kx_camera_issue_software_trigger(camera), 0);
        ASSERT_TRUE(taken.reach(++delivered)) << "trigger " << trigger;
    }
    ASSERT_EQ(kx_camera_disarm(camera), 0);

    std::vector<int> counts = taken.counts();
    std::vector<int> stopped_run;
    for (int k = 0; k < c.stopped_frames; ++k)
        stopped_run.push_back(static_cast<int>(c.first_count + static_cast<std::uint32_t>(k)));
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.begin() + c.stopped_frames), stopped_run);
    EXPECT_EQ(std::vector<int>(counts.begin() + c.stopped_frames, counts.end()), c.counts);
    EXPECT_TRUE(taken.all_exact());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AcrossARearm,
    testing::Values(
        Rearm_case{"first_frame_damaged_by_polling", false, 0, 0, 0, false, KX_SIM_DAMAGE_MAGIC, {2, 3, 4, 5, 6}},
        Rearm_case{"first_frame_damaged_by_callback", true, 0, 0, 0, false, KX_SIM_DAMAGE_MAGIC, {2, 3, 4, 5, 6}},
        Rearm_case{"first_frame_unrecognised_by_polling", false, 0, 0, 0, false, KX_SIM_DAMAGE_PREFIX,
                   {2, 3, 4, 5, 6}},
        Rearm_case{"first_frame_unrecognised_by_callback", true, 0, 0, 0, false, KX_SIM_DAMAGE_PREFIX,
                   {2, 3, 4, 5, 6}},
        Rearm_case{"stopped_run_in_transit_by_polling", false, 3, close_behind_ms, 0, false, 0, {1, 2, 3, 4, 5, 6}},
        Rearm_case{"stopped_run_in_transit_by_callback", true, 3, close_behind_ms, 0, false, 0, {1, 2, 3, 4, 5, 6}},
        Rearm_case{"stopped_run_far_apart_by_polling", false, 3, far_apart_ms, 0, false, 0, {1, 2, 3, 4, 5, 6}},
        Rearm_case{"stopped_run_far_apart_by_callback", true, 3, far_apart_ms, 0, false, 0, {1, 2, 3, 4, 5, 6}},
        Rearm_case{"stopped_run_farther_apart_by_polling", false, 3, farther_apart_ms, 0, false, 0,
                   {1, 2, 3, 4, 5, 6}},
        Rearm_case{"stopped_run_farther_apart_by_callback", true, 3, farther_apart_ms, 0, false, 0,
                   {1, 2, 3, 4, 5, 6}},
        Rearm_case{"transport_held_up_by_polling", false, beyond_the_transfers, close_behind_ms, held_up_ms, false, 0,
                   {1, 2, 3, 4, 5, 6}},
        Rearm_case{"transport_held_up_by_callback", true, beyond_the_transfers, close_behind_ms, held_up_ms, false, 0,
                   {1, 2, 3, 4, 5, 6}},
        Rearm_case{"far_apart_past_a_run_between_by_polling", false, 3, farther_apart_ms, 0, true, 0,
                   {1, 2, 3, 4, 5, 6}},
        Rearm_case{"far_apart_past_a_run_between_by_callback", true, 3, farther_apart_ms, 0, true, 0,
                   {1, 2, 3, 4, 5, 6}},
        // Counts 4294967294, 4294967295, 0, 1; then 2, 3, 4 in transit.
        Rearm_case{"count_ran_over_in_the_stopped_run_by_polling", false, 3, far_apart_ms, 0, false, 0,
                   {1, 2, 3, 4, 5, 6}, near_the_top, 4},
        Rearm_case{"count_ran_over_in_the_stopped_run_by_callback", true, 3, far_apart_ms, 0, false, 0,
                   {1, 2, 3, 4, 5, 6}, near_the_top, 4},
        // Counts 4294967294, 4294967295; then 0, 1, 2 in transit.
        Rearm_case{"last_count_at_the_top_by_polling", false, 3, far_apart_ms, 0, false, 0, {1, 2, 3, 4, 5, 6},
                   near_the_top, 2},
        Rearm_case{"last_count_at_the_top_by_callback", true, 3, far_apart_ms, 0, false, 0, {1, 2, 3, 4, 5, 6},
                   near_the_top, 2}),
    Case_name());

class ACutUnit : public LostFrames, public testing::WithParamInterface<bool> {};

// The camera ends the third unit of frame 2 after 1000 bytes: frame 2 is lost
// and its count missing, the frames around it are delivered pixel for pixel.
TEST_P(ACutUnit, LosesItsFrameAndNoFrameAfterIt)
{
    kx_sim_camera_config config = small_camera("CUT-UNIT-ID", "CUT-UNIT-SN");
    config.sensor_width = 256;  // five units a frame, the third one all pixels
    config.sensor_height = 128;
    Simulated_camera simulated(config);
    void* camera = open_one_frame_per_trigger(simulated, "CUT-UNIT-SN");
    ASSERT_NE(camera, nullptr);
    Frames_taken taken(camera, GetParam(), 256 * 128);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    ASSERT_TRUE(taken.reach(1));
    ASSERT_TRUE(kx_sim_camera_cut_unit_in_next_frame(simulated.camera, 2, 1000));
    ASSERT_EQ(kx_camera_issue_software_trigger(camera), 0);
    ASSERT_TRUE(eventually([&] { return kx_sim_camera_frames_sent(simulated.camera) == 2; }));
    for (std::size_t delivered = 2; delivered <= 3; ++delivered) {
        ASSERT_EQ(kx_camera_issue_software_trigger(camera), 0);
        ASSERT_TRUE(taken.reach(delivered));
    }
    ASSERT_EQ(kx_camera_disarm(camera), 0);

    EXPECT_EQ(taken.counts(), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(taken.all_exact());
}

INSTANTIATE_TEST_SUITE_P(Taken, ACutUnit, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ByCallback" : "ByPolling"; });
