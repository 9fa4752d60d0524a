// Calls on other threads while an arm is under way, most of them while it
// waits for the stopped run's stream to end, over the installed stack and a
// simulated camera whose stopped run keeps sending for a while after the disarm.
#include "sim_stack.h"

#include "kx_module_interface.h"
#include "tests/support/barrier.h"
#include "tests/support/named_case.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace {

// The stopped run's frames still on their way, one every 50 ms: an arm waits
// as long as they come, 5 s at most.
constexpr int apart_ms = 50;
constexpr int for_two_seconds = 40;
constexpr int past_the_arms_limit = 120;
// More frames than the transfers the module keeps at the device, close
// behind one another: with the transport held up, they take every request.
constexpr int transfers_at_the_device = 8;
constexpr int beyond_the_transfers = 12;
constexpr int close_behind_ms = 10;

std::string command_at(kx_sim_camera* camera, int index)
{
    char text[256] = {};
    return kx_sim_camera_command_at(camera, index, text, sizeof text) < 0 ? "" : text;
}

std::string last_command(kx_sim_camera* camera) { return command_at(camera, kx_sim_camera_command_count(camera) - 1); }

// What call() answers when it answers within bound, else nothing.
template <class Call>
std::optional<int> answer_within(std::chrono::milliseconds bound, Call call)
{
    auto answer = std::async(std::launch::async, call);
    if (answer.wait_for(bound) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

// Lifts the hold on the camera's data requests when it goes: a test that
// fails while they are held up still closes its camera.
class Hold_lifted {
public:
    explicit Hold_lifted(kx_sim_camera* camera) : camera_(camera) {}
    ~Hold_lifted() { kx_sim_camera_block_data_requests(camera_, 0); }
    Hold_lifted(const Hold_lifted&) = delete;
    Hold_lifted& operator=(const Hold_lifted&) = delete;

private:
    kx_sim_camera* camera_;
};

// An arm on a thread of its own.
class Arm_thread {
public:
    explicit Arm_thread(void* camera)
        : thread_([this, camera] {
              status_ = kx_camera_arm(camera, 4);
              returned_ = true;
          })
    {
    }
    ~Arm_thread() { answer(); }
    Arm_thread(const Arm_thread&) = delete;
    Arm_thread& operator=(const Arm_thread&) = delete;

    bool returned() const { return returned_; }
    int answer()
    {
        if (thread_.joinable())
            thread_.join();
        return status_;
    }

private:
    std::atomic<bool> returned_{false};
    int status_ = -1;
    std::thread thread_;
};

}  // namespace

class ArmWait : public SimulatedStack {
protected:
    // A camera sending one frame per trigger, armed, its first frame taken by
    // polling, then disarmed with its run's frames still on their way. Held
    // up: the transport's data requests are held up from before the disarm on
    // (until lifted: see Hold_lifted).
    void* open_and_stop_a_run(const Simulated_camera& simulated, const char* serial_number, int in_transit,
                              int apart = apart_ms, bool held_up = false)
    {
        void* camera = plug_and_open(simulated, serial_number);
        if (!camera)
            return nullptr;
        EXPECT_EQ(kx_camera_set_frames_per_trigger_zero_for_unlimited(camera, 1), 0);
        EXPECT_EQ(kx_camera_set_image_poll_timeout(camera, 0), 0);
        EXPECT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
        EXPECT_TRUE(eventually([&] { return poll_frame(camera).image != nullptr; }));
        EXPECT_TRUE(kx_sim_camera_keep_in_transit_at_next_stop(simulated.camera, in_transit, apart));
        if (held_up) {
            EXPECT_TRUE(kx_sim_camera_block_data_requests(simulated.camera, 1));
        }
        EXPECT_EQ(kx_camera_disarm(camera), 0);
        commands_before_arm_ = kx_sim_camera_command_count(simulated.camera);
        return camera;
    }

    // Once the arm has had the answers to its three questions about the image
    // (width, height, bit depth), it waits in the device module for the stream
    // until its next command ("nframes"): true once it is there.
    bool arm_waits(const Simulated_camera& simulated)
    {
        return eventually([&] {
            int commands = kx_sim_camera_command_count(simulated.camera);
            return commands == commands_before_arm_ + 3 && kx_sim_camera_replies_taken(simulated.camera) == commands;
        });
    }
    // No command came from the arm since its wait began.
    bool arm_still_waits(const Simulated_camera& simulated)
    {
        return kx_sim_camera_command_count(simulated.camera) == commands_before_arm_ + 3;
    }
    // The camera was told "arm" since the disarm.
    bool camera_armed(const Simulated_camera& simulated)
    {
        for (int k = commands_before_arm_; k < kx_sim_camera_command_count(simulated.camera); ++k)
            if (command_at(simulated.camera, k) == "arm")
                return true;
        return false;
    }

    int commands_before_arm_ = 0;
};

// The camera leaves while a re-arm waits for the stopped run's stream, and
// the transport, held up, has no request at the device: the stopped run
// learns of the departure only once the transport goes on. The arm fails as
// a command to a camera that left does and leaves no run behind it, so the
// polls after it fail the same way at once.
TEST_F(ArmWait, AnUnplugDuringTheWaitFailsTheArmAndThePollsAfterIt)
{
    Simulated_camera simulated(small_camera("WAIT-UNPLUG-ID", "WAIT-UNPLUG-SN"));
    Hold_lifted lifted(simulated.camera);
    void* camera = open_and_stop_a_run(simulated, "WAIT-UNPLUG-SN", beyond_the_transfers, close_behind_ms, true);
    ASSERT_NE(camera, nullptr);
    Arm_thread arm(camera);
    ASSERT_TRUE(arm_waits(simulated));
    // Every request the transport had at the device has taken a frame.
    ASSERT_TRUE(eventually([&] {
        return kx_sim_camera_pending_data_requests(simulated.camera) == 0 &&
               kx_sim_camera_blocked_data_requests(simulated.camera) == 1;
    }));
    ASSERT_TRUE(kx_sim_camera_unplug(simulated.camera));
    ASSERT_TRUE(kx_sim_camera_block_data_requests(simulated.camera, 0));
    EXPECT_EQ(arm.answer(), KX_ERROR_DEVICE_DISCONNECTED);
    EXPECT_EQ(poll_frame(camera).status, KX_ERROR_DEVICE_DISCONNECTED);
    EXPECT_EQ(poll_frame(camera).status, KX_ERROR_DEVICE_DISCONNECTED);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// A poll with time-out 0 on another thread while the arm waits answers at
// once, "no frame yet", and the arm then goes on to start the new run.
TEST_F(ArmWait, APollDuringTheWaitAnswersNoFrameAtOnce)
{
    Simulated_camera simulated(small_camera("WAIT-POLL-ID", "WAIT-POLL-SN"));
    void* camera = open_and_stop_a_run(simulated, "WAIT-POLL-SN", for_two_seconds);
    ASSERT_NE(camera, nullptr);
    Arm_thread arm(camera);
    ASSERT_TRUE(arm_waits(simulated));
    Polled_frame during = poll_frame(camera);
    bool answered_during_the_wait = !arm.returned() && arm_still_waits(simulated);
    EXPECT_EQ(during.status, 0);
    EXPECT_EQ(during.image, nullptr);
    EXPECT_TRUE(answered_during_the_wait) << "the poll waited for the arm";
    ASSERT_EQ(arm.answer(), 0) << kx_camera_get_last_error();
    EXPECT_EQ(command_at(simulated.camera, commands_before_arm_ + 3), "nframes");
    Polled_frame first;
    EXPECT_TRUE(eventually([&] { return (first = poll_frame(camera)).image != nullptr; }));
    EXPECT_EQ(first.frame_count, 1);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// A close on another thread while the arm waits ends the wait at once: the
// arm fails as an arm that meets a close does, long before the stopped run's
// stream would have ended.
TEST_F(ArmWait, ACloseDuringTheWaitEndsItAtOnce)
{
    Simulated_camera simulated(small_camera("WAIT-CLOSE-ID", "WAIT-CLOSE-SN"));
    void* camera = open_and_stop_a_run(simulated, "WAIT-CLOSE-SN", past_the_arms_limit);
    ASSERT_NE(camera, nullptr);
    Arm_thread arm(camera);
    ASSERT_TRUE(arm_waits(simulated));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
    EXPECT_EQ(arm.answer(), KX_CAMERA_INVALID_PARAMETER);
    // A wait for the stream would have lasted the arm's 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_FALSE(camera_armed(simulated)) << "the arm went on after the close";
}

// Setting a frame callback on another thread while the arm waits is refused,
// as while armed: the arm does not start a run for a callback it was not
// given, and polling goes on.
TEST_F(ArmWait, SettingACallbackDuringTheWaitIsRefused)
{
    Simulated_camera simulated(small_camera("WAIT-CALLBACK-ID", "WAIT-CALLBACK-SN"));
    void* camera = open_and_stop_a_run(simulated, "WAIT-CALLBACK-SN", for_two_seconds);
    ASSERT_NE(camera, nullptr);
    Received received;
    Arm_thread arm(camera);
    ASSERT_TRUE(arm_waits(simulated));
    EXPECT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received),
              KX_CAMERA_INVALID_OPERATION);
    kx_camera_frame_available_callback callback = Received::deliver;
    EXPECT_EQ(kx_camera_get_frame_available_callback(camera, &callback), 0);
    EXPECT_EQ(callback, nullptr);
    ASSERT_EQ(arm.answer(), 0) << kx_camera_get_last_error();
    Polled_frame first;
    EXPECT_TRUE(eventually([&] { return (first = poll_frame(camera)).status != 0 || first.image != nullptr; }));
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.frame_count, 1);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// Frames of the stopped run still ready at the disarm are not handed to a poll
// made while the next arm asks the camera about the image: from its start, an
// arm takes the slots back, and such a poll answers "no frame yet".
TEST_F(ArmWait, APollWhileTheArmAsksTakesNoFrameOfTheStoppedRun)
{
    Simulated_camera simulated(small_camera("WAIT-ASKS-ID", "WAIT-ASKS-SN"));
    void* camera = plug_and_open(simulated, "WAIT-ASKS-SN");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(kx_camera_set_frames_per_trigger_zero_for_unlimited(camera, 0), 0);
    EXPECT_EQ(kx_camera_set_image_poll_timeout(camera, 0), 0);
    constexpr int slots = 4;
    ASSERT_EQ(kx_camera_arm(camera, slots), 0) << kx_camera_get_last_error();
    // One unit a frame: once the camera has filled more requests than the
    // transport keeps at the device, the module has read a frame into every slot.
    ASSERT_TRUE(eventually([&] {
        return kx_sim_camera_frames_sent(simulated.camera) > transfers_at_the_device + slots;
    }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    int commands_before_arm = kx_sim_camera_command_count(simulated.camera);
    // The arm's first question goes unanswered until the poll has been made.
    ASSERT_TRUE(kx_sim_camera_withhold_reply(simulated.camera, "image_width", 1));
    Arm_thread arm(camera);
    ASSERT_TRUE(eventually([&] { return kx_sim_camera_command_count(simulated.camera) > commands_before_arm; }));
    Polled_frame during = poll_frame(camera);
    ASSERT_TRUE(kx_sim_camera_send_withheld_replies(simulated.camera));
    EXPECT_EQ(during.status, 0);
    EXPECT_EQ(during.image, nullptr) << "frame " << during.frame_count << " of the stopped run";
    EXPECT_EQ(arm.answer(), 0) << kx_camera_get_last_error();
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// An arm that a disarm on another thread meets, in its wait for the stopped
// run's stream or anywhere else along it, answers 1004 and leaves nothing of
// its run: the polls after it take no frame of it, though the camera streams
// as fast as it is read. Half the rounds disarm once the arm waits, half race
// the two calls from one start.
TEST_F(ArmWait, NothingOfAnArmThatADisarmMetIsDelivered)
{
    Simulated_camera simulated(small_camera("WAIT-MET-ID", "WAIT-MET-SN"));
    void* camera = plug_and_open(simulated, "WAIT-MET-SN");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_frames_per_trigger_zero_for_unlimited(camera, 0), 0);
    ASSERT_EQ(kx_camera_set_image_poll_timeout(camera, 0), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    ASSERT_TRUE(eventually([&] { return poll_frame(camera).image != nullptr; }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    constexpr int rounds = 24;
    int met = 0;
    for (int round = 0; round < rounds; ++round) {
        commands_before_arm_ = kx_sim_camera_command_count(simulated.camera);
        int armed = -1;
        if (round % 2 == 0) {
            Arm_thread arm(camera);
            ASSERT_TRUE(arm_waits(simulated)) << "round " << round;
            ASSERT_EQ(kx_camera_disarm(camera), 0) << "round " << round;
            armed = arm.answer();
            EXPECT_EQ(armed, KX_CAMERA_INVALID_OPERATION) << "round " << round;
        } else {
            Barrier start(2);
            auto arm = std::async(std::launch::async, [&] {
                start.arrive_and_wait();
                return kx_camera_arm(camera, 4);
            });
            start.arrive_and_wait();
            ASSERT_EQ(kx_camera_disarm(camera), 0) << "round " << round;
            armed = arm.get();
        }
        if (armed == 0) {
            ASSERT_EQ(kx_camera_disarm(camera), 0) << "round " << round;
            continue;
        }
        ASSERT_EQ(armed, KX_CAMERA_INVALID_OPERATION) << "round " << round << ": " << kx_camera_get_last_error();
        ++met;
        for (int k = 0; k < 3; ++k) {
            Polled_frame after = poll_frame(camera);
            EXPECT_EQ(after.status, 0) << "round " << round;
            EXPECT_EQ(after.image, nullptr)
                << "round " << round << ": frame " << after.frame_count << " of an arm that answered 1004";
        }
    }
    EXPECT_GE(met, rounds / 2);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

namespace {

struct Unanswered_stop_case {
    const char* name;
    bool of_a_failed_arm;  // the "stop" a failed arm sends (else a disarm's)
    bool callback_change;  // the call made meanwhile (else a poll with time-out 0)

    friend void PrintTo(const Unanswered_stop_case& c, std::ostream* out) { *out << c.name; }
};

}  // namespace

class UnansweredStop : public ArmWait, public testing::WithParamInterface<Unanswered_stop_case> {};

// While the camera leaves a "stop" unanswered (2 s), a poll with time-out 0 or
// a change of the frame callback on another thread answers at once: no frame,
// and 1004 as while the disarm or the arm is under way.
TEST_P(UnansweredStop, HoldsUpNoPollNorCallbackChange)
{
    const Unanswered_stop_case& c = GetParam();
    Simulated_camera simulated(small_camera("STOP-SILENT-ID", "STOP-SILENT-SN"));
    void* camera = plug_and_open(simulated, "STOP-SILENT-SN");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_set_image_poll_timeout(camera, 0), 0);
    Received received;
    if (c.of_a_failed_arm) {
        ASSERT_TRUE(kx_sim_camera_fail_command(simulated.camera, "arm", "Camera Running", 1));
    } else {
        ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    }
    ASSERT_TRUE(kx_sim_camera_ignore_command(simulated.camera, "stop", 1));
    auto stopping = std::async(std::launch::async, [&] {
        return c.of_a_failed_arm ? kx_camera_arm(camera, 4) : kx_camera_disarm(camera);
    });
    ASSERT_TRUE(eventually([&] { return last_command(simulated.camera) == "stop"; }));
    auto answered = answer_within(std::chrono::milliseconds(1000), [&] {
        return c.callback_change ? kx_camera_set_frame_available_callback(camera, Received::deliver, &received)
                                 : poll_frame(camera).status;
    });
    bool stop_still_unanswered = stopping.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    ASSERT_TRUE(answered.has_value()) << "the call waited for the unanswered stop";
    EXPECT_TRUE(stop_still_unanswered);
    EXPECT_EQ(*answered, c.callback_change ? static_cast<int>(KX_CAMERA_INVALID_OPERATION) : 0);
    int stopped = c.of_a_failed_arm ? static_cast<int>(KX_CAMERA_FIRMWARE_COMMAND) : KX_ERROR_COMMUNICATION;
    EXPECT_EQ(stopping.get(), stopped);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, UnansweredStop,
    testing::Values(Unanswered_stop_case{"disarm_during_a_poll", false, false},
                    Unanswered_stop_case{"disarm_during_a_callback_change", false, true},
                    Unanswered_stop_case{"failed_arm_during_a_poll", true, false},
                    Unanswered_stop_case{"failed_arm_during_a_callback_change", true, true}),
    Case_name());

