// Hot-plug events reaching the callbacks while the hot-plug thread is stopped,
// started again, or busy in a callback.
#include "sim_stack.h"
#include "tests/support/log_capture.h"
#include "tests/support/named_case.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Arrivals in order. The first one holds its callback until let go, as a slow
// callback would; thread contract: written on the hot-plug thread, read under the mutex.
class Held_arrivals {
public:
    static void connected(const char* serial_number, int, void* context)
    {
        auto* self = static_cast<Held_arrivals*>(context);
        std::unique_lock lock(self->mutex_);
        self->serial_numbers_.emplace_back(serial_number);
        self->changed_.notify_all();
        if (self->serial_numbers_.size() != 1)
            return;
        self->changed_.wait(lock, [&] { return self->let_go_; });
        auto then = self->then_;
        lock.unlock();
        if (then)
            then();
    }

    // What the first callback does once let go.
    void then(std::function<void()> action)
    {
        std::lock_guard lock(mutex_);
        then_ = std::move(action);
    }

    void let_go()
    {
        std::lock_guard lock(mutex_);
        let_go_ = true;
        changed_.notify_all();
    }

    bool wait_for_count(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return serial_numbers_.size() >= count; });
    }

    std::vector<std::string> serial_numbers()
    {
        std::lock_guard lock(mutex_);
        return serial_numbers_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> serial_numbers_;
    bool let_go_ = false;
    std::function<void()> then_;
};

// Opens the SDK a second time while the first arrival's callback is held, and
// lets the callback go once the hot-plug thread was told to stop.
void reopen_while_the_callback_is_held(Held_arrivals& arrivals)
{
    Log_capture log;
    int second_open = -1;
    std::thread opener([&] { second_open = kx_camera_open_sdk(); });
    bool release_sent = log.wait_for("KEXON_ORU_CAMERA_SDK", "Before join");
    arrivals.let_go();
    opener.join();
    EXPECT_TRUE(release_sent);
    EXPECT_EQ(second_open, 0);
}

}  // namespace

// A second SDK open stops the hot-plug thread while it is inside a callback:
// the release it sends is no event, so the thread started next reports the
// next plug, not the last one again.
TEST_F(SimulatedStack, RestartedHotplugThreadReportsNoArrivalTwice)
{
    Held_arrivals arrivals;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Held_arrivals::connected, &arrivals), 0);
    Simulated_camera first(small_camera("HOLD-ID-1", "HOLD-SN-1"));
    ASSERT_TRUE(kx_sim_camera_plug(first.camera));
    ASSERT_TRUE(arrivals.wait_for_count(1));
    reopen_while_the_callback_is_held(arrivals);
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(kx_camera_set_camera_connect_callback(Held_arrivals::connected, &arrivals), 0);
    Simulated_camera second(small_camera("HOLD-ID-2", "HOLD-SN-2"));
    ASSERT_TRUE(kx_sim_camera_plug(second.camera));
    ASSERT_TRUE(arrivals.wait_for_count(2));
    EXPECT_EQ(arrivals.serial_numbers(), (std::vector<std::string>{"HOLD-SN-1", "HOLD-SN-2"}));
}

// A camera this process opened before the hot-plug thread reports its arrival
// cannot be read then; it keeps the serial number discovery found, in the
// callback and for opening it again.
TEST_F(SimulatedStack, ACameraOpenedBeforeItsArrivalIsReportedKeepsItsSerialNumber)
{
    Held_arrivals arrivals;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Held_arrivals::connected, &arrivals), 0);
    Simulated_camera first(small_camera("KEEP-ID-A", "KEEP-SN-A"));
    Simulated_camera second(small_camera("KEEP-ID-B", "KEEP-SN-B"));
    ASSERT_TRUE(kx_sim_camera_plug(first.camera));
    ASSERT_TRUE(arrivals.wait_for_count(1));
    void* camera = plug_and_open(second, "KEEP-SN-B");
    arrivals.let_go();  // the second arrival is reported only now, the camera open
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(arrivals.wait_for_count(2));
    EXPECT_EQ(arrivals.serial_numbers(), (std::vector<std::string>{"KEEP-SN-A", "KEEP-SN-B"}));
    ASSERT_EQ(kx_camera_close_camera(camera), 0);
    EXPECT_EQ(kx_camera_open_camera("KEEP-SN-B", &camera), 0) << kx_camera_get_last_error();
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

// Cameras plugged while a callback is still busy are each reported after it.
TEST_F(SimulatedStack, ArrivalsWhileACallbackIsBusyAreEachReported)
{
    Held_arrivals arrivals;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Held_arrivals::connected, &arrivals), 0);
    Simulated_camera first(small_camera("BUSY-ID-1", "BUSY-SN-1"));
    ASSERT_TRUE(kx_sim_camera_plug(first.camera));
    ASSERT_TRUE(arrivals.wait_for_count(1));
    Simulated_camera second(small_camera("BUSY-ID-2", "BUSY-SN-2"));
    Simulated_camera third(small_camera("BUSY-ID-3", "BUSY-SN-3"));
    ASSERT_TRUE(kx_sim_camera_plug(second.camera));
    ASSERT_TRUE(kx_sim_camera_plug(third.camera));
    // The callback stays busy while discovery lists the third camera, long
    // enough for the module to take both arrivals; neither may be lost either way.
    char serials[256] = {};
    ASSERT_TRUE(eventually([&] {
        return kx_camera_discover_available_cameras(serials, sizeof serials) == 0 && std::strstr(serials, "BUSY-SN-3");
    }));
    arrivals.let_go();
    ASSERT_TRUE(arrivals.wait_for_count(3));
    EXPECT_EQ(arrivals.serial_numbers(), (std::vector<std::string>{"BUSY-SN-1", "BUSY-SN-2", "BUSY-SN-3"}));
}

// The stopping thread waits for the callback without holding what setting a
// callback takes: a callback that sets one while the SDK opens again returns.
TEST_F(SimulatedStack, CallbackSettingACallbackWhileTheSdkOpensAgainReturns)
{
    Held_arrivals arrivals;
    int set_status = -1;
    arrivals.then([&] { set_status = kx_camera_set_camera_connect_callback(Held_arrivals::connected, &arrivals); });
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Held_arrivals::connected, &arrivals), 0);
    Simulated_camera first(small_camera("SET-ID-1", "SET-SN-1"));
    ASSERT_TRUE(kx_sim_camera_plug(first.camera));
    ASSERT_TRUE(arrivals.wait_for_count(1));
    reopen_while_the_callback_is_held(arrivals);
    EXPECT_EQ(set_status, 0);
}

namespace {

// A hot-plug callback's call on a camera and, at the same time, that camera's
// frame callback's call on the SDK.
struct Crossing_case {
    const char* name;
    int (*hotplug_call)(void* camera);
    int (*frame_call)();
    friend void PrintTo(const Crossing_case& c, std::ostream* out) { *out << c.name; }
};

// The first frame callback waits until the hot-plug callback's call is inside
// the camera (its "stop", which the camera ignores, waits for the reply), then
// makes its own call. Thread contract: the callbacks run on the acquisition and
// the hot-plug thread; the statuses are written and read under the mutex.
class Crossing {
public:
    Crossing(const Crossing_case& calls, void* camera, kx_sim_camera* simulated)
        : calls_(calls), camera_(camera), simulated_(simulated)
    {
    }

    static void frame_arrived(void*, unsigned short*, int, unsigned char*, int, void* context)
    {
        auto* self = static_cast<Crossing*>(context);
        if (self->frame_arrived_.exchange(true))
            return;
        eventually([&] {
            int since = self->commands_before_plug_;
            return since >= 0 && received(self->simulated_, "stop", since) > 0;
        });
        self->report(self->frame_status_, self->calls_.frame_call());
    }

    static void connected(const char*, int, void* context)
    {
        auto* self = static_cast<Crossing*>(context);
        self->report(self->hotplug_status_, self->calls_.hotplug_call(self->camera_));
    }

    bool frame_arrived() const { return frame_arrived_; }
    void plugging() { commands_before_plug_ = kx_sim_camera_command_count(simulated_); }

    // Whether both calls returned within the bound.
    bool both_returned()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return frame_status_ != -1 && hotplug_status_ != -1; });
    }

    int frame_status()
    {
        std::lock_guard lock(mutex_);
        return frame_status_;
    }

private:
    void report(int& status, int answer)
    {
        std::lock_guard lock(mutex_);
        status = answer;
        changed_.notify_all();
    }

    const Crossing_case calls_;
    void* const camera_;
    kx_sim_camera* const simulated_;
    std::atomic<bool> frame_arrived_{false};
    std::atomic<int> commands_before_plug_{-1};  // -1 until the plug
    std::mutex mutex_;
    std::condition_variable changed_;
    int frame_status_ = -1;
    int hotplug_status_ = -1;
};

}  // namespace

// A connect callback disarms or closes a camera while the camera's frame
// callback closes or opens the SDK: the disarm or close waits for the
// camera's acquisition thread, and closing or opening the SDK stops the
// hot-plug thread. Neither may wait for the other. Threads that waited for each
// other could never be freed again: the run ends there, failed, instead of hanging.
class CallbacksCrossing : public SimulatedStack, public testing::WithParamInterface<Crossing_case> {};

TEST_P(CallbacksCrossing, BothCallsReturn)
{
    Simulated_camera streaming(small_camera("CROSS-ID-1", "CROSS-SN-1"));
    void* camera = plug_and_open(streaming, "CROSS-SN-1");
    ASSERT_NE(camera, nullptr);
    Crossing crossing(GetParam(), camera, streaming.camera);
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Crossing::frame_arrived, &crossing), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    ASSERT_TRUE(eventually([&] { return crossing.frame_arrived(); }));
    ASSERT_TRUE(kx_sim_camera_ignore_command(streaming.camera, "stop", 1));
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Crossing::connected, &crossing), 0);
    Simulated_camera arriving(small_camera("CROSS-ID-2", "CROSS-SN-2"));
    crossing.plugging();
    ASSERT_TRUE(kx_sim_camera_plug(arriving.camera));
    if (!crossing.both_returned()) {
        ADD_FAILURE() << "the connect callback and the frame callback wait for each other";
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    EXPECT_EQ(crossing.frame_status(), 0);
    kx_camera_set_camera_connect_callback(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, CallbacksCrossing,
    testing::Values(Crossing_case{"DisarmWhileTheSdkCloses", kx_camera_disarm, kx_camera_close_sdk},
                    Crossing_case{"CameraCloseWhileTheSdkCloses", kx_camera_close_camera, kx_camera_close_sdk},
                    Crossing_case{"DisarmWhileTheSdkOpens", kx_camera_disarm, kx_camera_open_sdk}),
    Case_name());
