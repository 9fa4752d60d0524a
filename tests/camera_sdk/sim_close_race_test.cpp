// Closing a camera or the SDK while other threads call into it, and handles
// used after their camera was closed.
#include "sim_stack.h"
#include "tests/support/barrier.h"
#include "tests/support/named_case.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int callers = 8;

// The calls the racing threads make, each answering its status.
const std::function<int(void*)> camera_calls[] = {
    [](void* c) { long long exposure = 0; return kx_camera_get_exposure_time(c, &exposure); },
    [](void* c) { return kx_camera_set_exposure_time(c, 1500); },
    [](void* c) { char model[64]; return kx_camera_get_model(c, model, sizeof model); },
    [](void* c) { int width = 0; return kx_camera_get_sensor_width(c, &width); },
    [](void* c) { return kx_camera_set_is_led_on(c, 1); },
    [](void* c) { int armed = 0; return kx_camera_get_is_armed(c, &armed); },
    [](void* c) { int port = 0; return kx_camera_get_usb_port_type(c, &port); },
    [](void* c) { char reply[64]; return _internal_command(c, "exp", reply, sizeof reply); },
};

// Runs rounds: in each, every caller makes `calls` calls on the camera of the
// round while the test thread runs close(); counts answers other than 0 and `refused`.
class Close_race {
public:
    Close_race(int calls, int refused) : calls_(calls), refused_(refused) {}

    template <class Round>
    int run(int rounds, Round round)
    {
        std::vector<int> unexpected(callers, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < callers; ++t) {
            threads.emplace_back([&, t] {
                for (int r = 0; r < rounds; ++r) {
                    start_.arrive_and_wait();
                    for (int call = 0; call < calls_; ++call) {
                        int status = camera_calls[(t + call) % std::size(camera_calls)](camera_);
                        unexpected[t] += status != 0 && status != refused_;
                    }
                    done_.arrive_and_wait();
                }
            });
        }
        for (int r = 0; r < rounds; ++r)
            round([&](void* camera, const std::function<void()>& close) {
                camera_ = camera;
                start_.arrive_and_wait();
                close();
                done_.arrive_and_wait();
            });
        for (std::thread& thread : threads)
            thread.join();
        int total = 0;
        for (int count : unexpected)
            total += count;
        return total;
    }

private:
    const int calls_;
    const int refused_;
    Barrier start_{callers + 1};
    Barrier done_{callers + 1};
    void* camera_ = nullptr;
};

}  // namespace

// While streaming to a callback, eight threads call getters and setters and the
// camera is closed under them: every call succeeds or answers 1003.
TEST_F(SimulatedStack, CallsRacingACameraCloseSucceedOrAnswerInvalidParameter)
{
    Simulated_camera simulated(small_camera("RACE-ID-1", "RACE-SN-1"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    Received received;
    int close_failures = 0;
    Close_race race(20, KX_CAMERA_INVALID_PARAMETER);
    int unexpected = race.run(50, [&](auto run_round) {
        void* camera = open("RACE-SN-1");
        kx_camera_set_frame_available_callback(camera, Received::deliver, &received);
        close_failures += kx_camera_arm(camera, 2) != 0;
        run_round(camera, [&] { close_failures += kx_camera_close_camera(camera) != 0; });
    });
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(close_failures, 0);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
}

// The SDK closed under calls on a camera, then opened again for the next round.
TEST_F(SimulatedStack, CallsRacingTheSdkCloseSucceedOrAnswerInvalidParameter)
{
    Simulated_camera simulated(small_camera("RACE-ID-2", "RACE-SN-2"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    int close_failures = 0;
    Close_race race(20, KX_CAMERA_INVALID_PARAMETER);
    int unexpected = race.run(10, [&](auto run_round) {
        close_failures += kx_camera_open_sdk() != 0;
        void* camera = open("RACE-SN-2");
        run_round(camera, [&] { close_failures += kx_camera_close_sdk() != 0; });
    });
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(close_failures, 0);
    EXPECT_EQ(kx_camera_open_sdk(), 0);  // for the fixture's close
}

namespace {

constexpr int close_rounds = 20;

// What a close answered and left as the closing thread's last error.
struct Close_result {
    int status = -1;
    std::string last_error;
};

Close_result close_the_sdk()
{
    int status = kx_camera_close_sdk();
    return {status, kx_camera_get_last_error()};
}

// The first frame callback of a round closes the SDK in step with the test
// thread's close. Thread contract: the result is written on the acquisition
// thread and read under the mutex.
class Closing_callback {
public:
    static void deliver(void*, unsigned short*, int, unsigned char*, int, void* context)
    {
        auto* self = static_cast<Closing_callback*>(context);
        if (!self->first_.exchange(false))
            return;
        self->start.arrive_and_wait();
        Close_result result = close_the_sdk();
        std::lock_guard lock(self->mutex_);
        self->result_ = result;
        self->done_.notify_all();
    }

    void next_round()
    {
        std::lock_guard lock(mutex_);
        result_.reset();
        first_ = true;
    }

    std::optional<Close_result> result()
    {
        std::unique_lock lock(mutex_);
        done_.wait_for(lock, std::chrono::seconds(20), [&] { return result_.has_value(); });
        return result_;
    }

    Barrier start{2};

private:
    std::atomic<bool> first_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    std::optional<Close_result> result_;
};

}  // namespace

// Two threads close the SDK at once while two cameras stream: the closes run
// one after the other, both answer 0 with no error, and the SDK opens again.
TEST_F(SimulatedStack, TwoThreadsClosingTheSdkAtOnceBothSucceed)
{
    Simulated_camera first(small_camera("TWO-CLOSE-ID-1", "TWO-CLOSE-SN-1"));
    Simulated_camera second(small_camera("TWO-CLOSE-ID-2", "TWO-CLOSE-SN-2"));
    ASSERT_TRUE(kx_sim_camera_plug(first.camera));
    ASSERT_TRUE(kx_sim_camera_plug(second.camera));
    Received received;
    Barrier start(2);
    for (int round = 0; round < close_rounds; ++round) {
        if (round > 0) {
            ASSERT_EQ(kx_camera_open_sdk(), 0) << round;
        }
        for (const char* serial_number : {"TWO-CLOSE-SN-1", "TWO-CLOSE-SN-2"}) {
            void* camera = open(serial_number);
            ASSERT_NE(camera, nullptr);
            ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
            ASSERT_EQ(kx_camera_arm(camera, 2), 0) << kx_camera_get_last_error();
        }
        Close_result other;
        std::thread closer([&] {
            start.arrive_and_wait();
            other = close_the_sdk();
        });
        start.arrive_and_wait();
        Close_result own = close_the_sdk();
        closer.join();
        for (const auto& result : {own, other}) {
            EXPECT_EQ(result.status, 0) << "round " << round;
            EXPECT_EQ(result.last_error, "no error") << "round " << round;
        }
    }
    EXPECT_EQ(kx_camera_open_sdk(), 0);  // for the fixture's close
}

// A frame callback closes the SDK while the application's thread closes it:
// both answer 0 and neither leaves an error behind.
TEST_F(SimulatedStack, ACallbackClosingTheSdkWhileTheApplicationClosesItBothSucceed)
{
    Simulated_camera simulated(small_camera("CB-CLOSE-ID", "CB-CLOSE-SN"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    Closing_callback closing;
    for (int round = 0; round < close_rounds; ++round) {
        if (round > 0) {
            ASSERT_EQ(kx_camera_open_sdk(), 0) << round;
        }
        void* camera = open("CB-CLOSE-SN");
        ASSERT_NE(camera, nullptr);
        closing.next_round();
        ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Closing_callback::deliver, &closing), 0);
        ASSERT_EQ(kx_camera_arm(camera, 2), 0) << kx_camera_get_last_error();
        closing.start.arrive_and_wait();
        Close_result own = close_the_sdk();
        auto in_callback = closing.result();
        ASSERT_TRUE(in_callback.has_value()) << "round " << round;
        for (const auto& result : {own, *in_callback}) {
            EXPECT_EQ(result.status, 0) << "round " << round;
            EXPECT_EQ(result.last_error, "no error") << "round " << round;
        }
    }
    EXPECT_EQ(kx_camera_open_sdk(), 0);  // for the fixture's close
}

// A handle is never handed out twice: the closed one answers 1003 and sends
// nothing, the camera opened after it is untouched.
TEST_F(SimulatedStack, AClosedHandleNeverControlsACameraOpenedLater)
{
    Simulated_camera simulated(small_camera("STALE-ID", "STALE-SN"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    for (int round = 0; round < 10; ++round) {
        void* closed = open("STALE-SN");
        ASSERT_EQ(kx_camera_close_camera(closed), 0);
        void* camera = open("STALE-SN");
        ASSERT_NE(camera, nullptr);
        EXPECT_NE(camera, closed) << "round " << round;
        EXPECT_NE(*static_cast<void* const*>(camera), nullptr) << "the device handle comes first";
        int commands = kx_sim_camera_command_count(simulated.camera);
        EXPECT_EQ(kx_camera_set_exposure_time(closed, 1234), KX_CAMERA_INVALID_PARAMETER) << "round " << round;
        EXPECT_STREQ(kx_camera_get_last_error(), "error - Invalid parameter");
        EXPECT_EQ(kx_camera_close_camera(closed), KX_CAMERA_INVALID_PARAMETER) << "round " << round;
        EXPECT_EQ(kx_sim_camera_command_count(simulated.camera), commands) << "the closed handle reached the camera";
        long long exposure = 0;
        EXPECT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0) << "round " << round;
        ASSERT_EQ(kx_camera_close_camera(camera), 0);
    }
}

namespace {

constexpr int long_poll_ms = 20000;

struct Close_while_polling_case {
    const char* name;
    int (*close)(void* camera);
    bool closes_the_sdk;
    friend void PrintTo(const Close_while_polling_case& c, std::ostream* out) { *out << c.name; }
};

}  // namespace

// Another thread polls with a long time-out and no frame comes: the close ends
// the poll instead of waiting it out. A round counts once the poll got inside
// the camera before the close began (it then answers 0, else 1003); the bound
// on the close only catches a close that waited for the poll's time-out.
class CloseWhilePolling : public SimulatedStack, public testing::WithParamInterface<Close_while_polling_case> {};

TEST_P(CloseWhilePolling, EndsThePollAtOnce)
{
    const Close_while_polling_case& c = GetParam();
    Simulated_camera simulated(small_camera("POLL-CLOSE-ID", "POLL-CLOSE-SN"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    ASSERT_TRUE(kx_sim_camera_stall_stream(simulated.camera, 1));
    bool poll_was_inside = false;
    for (int round = 0; round < 50 && !poll_was_inside; ++round) {
        if (c.closes_the_sdk && round > 0) {
            ASSERT_EQ(kx_camera_open_sdk(), 0) << round;
        }
        void* camera = open("POLL-CLOSE-SN");
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(kx_camera_set_image_poll_timeout(camera, long_poll_ms), 0);
        ASSERT_EQ(kx_camera_arm(camera, 2), 0) << kx_camera_get_last_error();
        Barrier start(2);
        int poll_status = -1;
        unsigned short* image = nullptr;
        std::thread poller([&] {
            int frame_count = 0, metadata_size = 0;
            unsigned char* metadata = nullptr;
            start.arrive_and_wait();
            poll_status = kx_camera_get_pending_frame_or_null(camera, &image, &frame_count, &metadata, &metadata_size);
        });
        start.arrive_and_wait();
        // A command exchange first: the poll mostly gets inside meanwhile, and
        // a round where it did not is run again.
        long long exposure = 0;
        EXPECT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0);
        auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(c.close(camera), 0) << "round " << round;
        poller.join();
        auto took = std::chrono::steady_clock::now() - began;
        if (poll_status == KX_CAMERA_INVALID_PARAMETER)
            continue;  // the close came first
        poll_was_inside = true;
        EXPECT_EQ(poll_status, 0) << "round " << round;
        EXPECT_EQ(image, nullptr) << "round " << round;
        EXPECT_LT(took, std::chrono::milliseconds(long_poll_ms / 2)) << "the close waited out the poll";
    }
    EXPECT_TRUE(poll_was_inside);
    if (c.closes_the_sdk) {
        EXPECT_EQ(kx_camera_open_sdk(), 0);  // for the fixture's close
    }
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CloseWhilePolling,
    testing::Values(Close_while_polling_case{"CameraClose", [](void* c) { return kx_camera_close_camera(c); }, false},
                    Close_while_polling_case{"SdkClose", [](void*) { return kx_camera_close_sdk(); }, true}),
    Case_name());
