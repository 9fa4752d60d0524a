// Connect and disconnect callbacks on the hot-plug thread.
#include "scripted_fixture.h"
#include "tests/support/log_capture.h"

#include <memory>

namespace {

// Thread contract: written on the hot-plug thread, read by the test under the mutex.
struct Plug_events {
    struct Event {
        bool connected;
        std::string serial_number;
        int port_type;
        void* context;
    };

    static void connected(const char* serial_number, int port_type, void* context)
    {
        auto* events = static_cast<Plug_events*>(context);
        std::lock_guard lock(events->mutex);
        events->events.push_back({true, serial_number, port_type, context});
    }

    static void disconnected(const char* serial_number, void* context)
    {
        auto* events = static_cast<Plug_events*>(context);
        std::unique_lock lock(events->mutex);
        events->events.push_back({false, serial_number, -1, context});
        auto on_disconnect = events->on_disconnect;
        lock.unlock();
        if (on_disconnect)
            on_disconnect();
    }

    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return events.size();
    }

    std::mutex mutex;
    std::vector<Event> events;
    std::function<void()> on_disconnect;
};

// A connect callback that closes the SDK and then stays inside until let go.
// Thread contract: connected() runs on the hot-plug thread, the rest on the
// test's; the fields are read and written under the mutex.
class Held_closer : public std::enable_shared_from_this<Held_closer> {
public:
    static void connected(const char*, int, void* context)
    {
        auto self = static_cast<Held_closer*>(context)->shared_from_this();  // the test may end first
        int status = kx_camera_close_sdk();
        std::unique_lock lock(self->mutex_);
        self->close_status_ = status;
        self->changed_.notify_all();
        self->changed_.wait(lock, [&] { return self->let_go_; });
    }

    // The status of the close, once the callback made it; -1 when none came in time.
    int wait_for_close()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return close_status_ != -1; });
        return close_status_;
    }

    void let_go()
    {
        std::lock_guard lock(mutex_);
        let_go_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int close_status_ = -1;
    bool let_go_ = false;
};

// Lets a held callback go however the test leaves.
struct Let_go_at_exit {
    Held_closer& closer;
    ~Let_go_at_exit() { closer.let_go(); }
};

// Closes the SDK on a second thread and tells whether it ended in time. A close
// that is still waiting then gets plug events until it ends: they wake a thread
// left listening, which then sees the SDK closing.
bool sdk_closes_in_time()
{
    std::mutex mutex;
    std::condition_variable closed_changed;
    bool closed = false;
    std::thread closer([&] {
        kx_camera_close_sdk();
        std::lock_guard lock(mutex);
        closed = true;
        closed_changed.notify_all();
    });
    std::unique_lock lock(mutex);
    bool in_time = closed_changed.wait_for(lock, std::chrono::seconds(20), [&] { return closed; });
    while (!closed) {
        scripted_hotplug(0, "dev1");
        closed_changed.wait_for(lock, std::chrono::seconds(1), [&] { return closed; });
    }
    lock.unlock();
    closer.join();
    return in_time;
}

class Hotplug : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted_reset();
        script_standard_camera();
    }
    void TearDown() override
    {
        kx_camera_set_camera_connect_callback(nullptr, nullptr);
        kx_camera_set_camera_disconnect_callback(nullptr, nullptr);
        kx_camera_close_sdk();
    }
};

}  // namespace

TEST_F(Hotplug, ArrivalAndRemovalReachTheCallbacksWithThePortType)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    Plug_events events;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    ASSERT_EQ(kx_camera_set_camera_disconnect_callback(Plug_events::disconnected, &events), 0);

    scripted_set_reply("usb_speed", "USB 2.0");
    scripted_add_device("dev1");
    scripted_hotplug(1, "dev1");
    ASSERT_TRUE(eventually([&] { return events.count() == 1; }));
    EXPECT_TRUE(events.events[0].connected);
    EXPECT_EQ(events.events[0].serial_number, "SN001");
    EXPECT_EQ(events.events[0].port_type, 1);
    EXPECT_EQ(events.events[0].context, &events);

    // The arrival entered the camera: it opens without discovery.
    void* camera = nullptr;
    ASSERT_EQ(kx_camera_open_camera("SN001", &camera), 0);
    ASSERT_EQ(kx_camera_close_camera(camera), 0);

    scripted_hotplug(0, "dev1");
    ASSERT_TRUE(eventually([&] { return events.count() == 2; }));
    EXPECT_FALSE(events.events[1].connected);
    EXPECT_EQ(events.events[1].serial_number, "SN001");
}

TEST_F(Hotplug, UnknownSpeedAndMissingSerialNumber)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    Plug_events events;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    scripted_set_reply("usb_speed", "UNKNOWN");
    scripted_set_reply("sernum", "");
    scripted_add_device("dev7");
    scripted_hotplug(1, "dev7");
    ASSERT_TRUE(eventually([&] { return events.count() == 1; }));
    EXPECT_EQ(events.events[0].serial_number, "dev7");
    EXPECT_EQ(events.events[0].port_type, 3);
}

TEST_F(Hotplug, NoThreadBeforeTheSdkOpensAndOneAfter)
{
    Plug_events events;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    // A second open stops a listening thread, which it tells the module: there is none.
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    EXPECT_EQ(scripted_hotplug_releases(), 0) << "a thread listened before the callback was set again";
    EXPECT_EQ(scripted_hotplug_listeners(), 0);
    scripted_add_device("dev1");
    scripted_hotplug(1, "dev1");
    EXPECT_EQ(scripted_hotplug_pending(), 1);

    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    ASSERT_TRUE(eventually([&] { return events.count() == 1; }));
    // A second callback starts no second thread: each event comes once.
    ASSERT_EQ(kx_camera_set_camera_disconnect_callback(Plug_events::disconnected, &events), 0);
    scripted_hotplug(0, "dev1");
    ASSERT_TRUE(eventually([&] { return events.count() == 2; }));
    EXPECT_TRUE(hotplug_thread_idle());
    ASSERT_EQ(kx_camera_close_sdk(), 0);
    EXPECT_EQ(scripted_hotplug_releases(), 1) << "one listening thread is released";
    EXPECT_EQ(scripted_hotplug_listeners(), 0) << "a second thread still listens";
    EXPECT_EQ(events.count(), 2u);
}

TEST_F(Hotplug, ClearingOneCallbackKeepsTheOtherContext)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    Plug_events events, other;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    ASSERT_EQ(kx_camera_set_camera_disconnect_callback(nullptr, &other), 0);
    scripted_add_device("dev1");
    scripted_hotplug(1, "dev1");
    ASSERT_TRUE(eventually([&] { return events.count() == 1; }));
    EXPECT_EQ(events.events[0].context, &events);
    scripted_hotplug(0, "dev1");  // no disconnect callback: nothing reported
    EXPECT_TRUE(hotplug_thread_idle()) << "the removal was not handled";
    EXPECT_EQ(events.count(), 1u);
    EXPECT_EQ(other.count(), 0u);
}

TEST_F(Hotplug, CloseJoinsTheThreadAndOpenMayStartItAgain)
{
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(kx_camera_open_sdk(), 0);
        Plug_events events;
        ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
        scripted_add_device("dev1");
        scripted_hotplug(1, "dev1");
        ASSERT_TRUE(eventually([&] { return events.count() == 1; })) << round;
        ASSERT_EQ(kx_camera_close_sdk(), 0);
        scripted_reset();
        script_standard_camera();
    }
}

TEST_F(Hotplug, SecondOpenWhileListeningStopsTheThreadAndACallbackStartsOneAgain)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    Plug_events events;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    scripted_add_device("dev1");
    scripted_hotplug(1, "dev1");
    ASSERT_TRUE(eventually([&] { return events.count() == 1; }));
    ASSERT_TRUE(hotplug_thread_idle());

    ASSERT_EQ(kx_camera_open_sdk(), 0);  // the listening thread is stopped and joined
    EXPECT_EQ(scripted_hotplug_releases(), 1);
    EXPECT_EQ(scripted_hotplug_listeners(), 0) << "nobody listens";
    scripted_add_device("dev2");
    scripted_set_device_reply("dev2", "sernum", "SN002");
    scripted_hotplug(1, "dev2");
    EXPECT_EQ(scripted_hotplug_pending(), 1);

    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    ASSERT_TRUE(eventually([&] { return events.count() == 2; }));
    EXPECT_EQ(events.events[1].serial_number, "SN002");
    EXPECT_TRUE(hotplug_thread_idle());
    EXPECT_EQ(events.count(), 2u) << "one thread: the arrival came once";
}

TEST_F(Hotplug, UnplugWhileStreamingClosedFromTheDisconnectCallback)
{
    scripted_add_device("dev1");
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[32];
    ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    void* camera = nullptr;
    ASSERT_EQ(kx_camera_open_camera("SN001", &camera), 0);
    Frame_sink sink;
    sink.keep_pixels = false;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Frame_sink::deliver, &sink), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);

    Plug_events events;
    std::atomic<int> close_status{-1};
    events.on_disconnect = [&] { close_status = kx_camera_close_camera(camera); };
    ASSERT_EQ(kx_camera_set_camera_disconnect_callback(Plug_events::disconnected, &events), 0);
    sink.stream_from("dev1");
    ASSERT_TRUE(eventually([&] { return sink.count() >= 3; }));
    scripted_hotplug(0, "dev1");
    ASSERT_TRUE(eventually([&] { return close_status != -1; }));
    EXPECT_EQ(close_status, 0);
    EXPECT_EQ(scripted_open_devices(), 0);
    // The close joined the acquisition thread: the stream ends with it.
    std::size_t delivered = sink.count();
    EXPECT_NE(scripted_push_frame("dev1", 0, 0), 0) << "the closed device still takes frames";
    EXPECT_EQ(scripted_frame_waiters("dev1"), 0);
    EXPECT_EQ(sink.count(), delivered);
}

TEST_F(Hotplug, ACameraOpensFromTheConnectCallback)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    struct Opened {
        std::atomic<int> status{-1};
        std::atomic<void*> camera{nullptr};
    } opened;
    auto open_arrival = [](const char* serial_number, int, void* context) {
        auto* result = static_cast<Opened*>(context);
        void* camera = nullptr;
        int status = kx_camera_open_camera(serial_number, &camera);
        // The status last: once the test sees it, the camera is there and this
        // callback writes nothing more into the test's frame.
        result->camera = camera;
        result->status = status;
    };
    ASSERT_EQ(kx_camera_set_camera_connect_callback(open_arrival, &opened), 0);
    scripted_add_device("dev1");
    scripted_hotplug(1, "dev1");
    ASSERT_TRUE(eventually([&] { return opened.status != -1; }));
    EXPECT_EQ(opened.status, 0) << kx_camera_get_last_error();
    EXPECT_EQ(scripted_open_devices(), 1);
    char serial_number[32] = {};
    EXPECT_EQ(kx_camera_get_serial_number(opened.camera, serial_number, sizeof serial_number), 0);
    EXPECT_STREQ(serial_number, "SN001");
    EXPECT_EQ(kx_camera_close_camera(opened.camera), 0);
}

TEST_F(Hotplug, CloseSdkFromInsideTheConnectCallback)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    std::atomic<int> close_status{-1};
    auto close_on_arrival = [](const char*, int, void* context) {
        *static_cast<std::atomic<int>*>(context) = kx_camera_close_sdk();
    };
    ASSERT_EQ(kx_camera_set_camera_connect_callback(close_on_arrival, &close_status), 0);
    scripted_add_device("dev1");
    scripted_hotplug(1, "dev1");
    ASSERT_TRUE(eventually([&] { return close_status != -1; }));
    EXPECT_EQ(close_status, 0);
    // The thread that closed the SDK was its own hot-plug thread: a new one starts after a new open.
    Plug_events events;
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    scripted_add_device("dev2");
    scripted_set_device_reply("dev2", "sernum", "SN002");
    scripted_hotplug(1, "dev2");
    ASSERT_TRUE(eventually([&] { return events.count() >= 1; }));
    EXPECT_TRUE(hotplug_thread_idle());
    ASSERT_EQ(events.count(), 1u) << "the arrival the closed SDK had reported came again";
    EXPECT_EQ(events.events[0].serial_number, "SN002");
}

// The hot-plug thread that closed the SDK is still inside its callback while the
// SDK opens again and a new callback starts a new thread: once the callback
// returns, the old thread ends instead of listening beside the new one, and the
// next close releases the one thread that listens.
TEST_F(Hotplug, ThreadThatClosedTheSdkEndsWhenTheSdkReopensMeanwhile)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    auto held = std::make_shared<Held_closer>();
    Let_go_at_exit let_go{*held};
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Held_closer::connected, held.get()), 0);
    scripted_add_device("dev1");
    scripted_hotplug(1, "dev1");
    ASSERT_EQ(held->wait_for_close(), 0);

    Plug_events events;
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    ASSERT_TRUE(hotplug_thread_idle()) << "the new thread does not listen";
    Log_capture log;
    held->let_go();
    // The old thread either leaves its loop or comes back to listen beside the new one.
    auto old_thread_left = [&] { return log.has("KEXON_ORU_CAMERA_SDK", "Leaving  connect_disconnect thread function"); };
    ASSERT_TRUE(eventually([&] { return old_thread_left() || scripted_hotplug_listeners() == 2; }));
    EXPECT_TRUE(old_thread_left()) << "the thread that closed the SDK listens again";
    EXPECT_EQ(scripted_hotplug_listeners(), 1);

    scripted_add_device("dev2");
    scripted_set_device_reply("dev2", "sernum", "SN002");
    scripted_hotplug(1, "dev2");
    ASSERT_TRUE(eventually([&] { return events.count() == 1; }));
    EXPECT_EQ(events.events[0].serial_number, "SN002");

    int releases = scripted_hotplug_releases();
    EXPECT_TRUE(sdk_closes_in_time()) << "the close waited for a thread it did not release";
    EXPECT_EQ(scripted_hotplug_releases(), releases + 1);
    EXPECT_EQ(scripted_hotplug_listeners(), 0);
}

TEST_F(Hotplug, DiscoveryAndArrivalNeverOpenOneDeviceAtOnce)
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    Plug_events events;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_events::connected, &events), 0);
    scripted_add_device("dev1");
    for (int round = 1; round <= 50; ++round) {
        scripted_hotplug(1, "dev1");  // the hot-plug thread opens dev1 to read it
        char serials[32];
        ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0) << round;
        ASSERT_TRUE(eventually([&] { return events.count() == static_cast<std::size_t>(round); }));
    }
}
