#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera_manager/interface_libraries.h"
#include "oru_camera_interface.h"
#include "platform/dynamic_library.h"
#include "tests/legacy_sdk/camera_manager/manager_fixture.h"

namespace {

struct Heard {
    int event_id;
    int slot;
    std::string name;
    std::string serial;
    std::string type;
};

// What the application's connect callback heard, and a wait for it.
class Connect_listener {
public:
    static int callback(int event_id, int slot, const char* name, const char* serial, const char* type, void* context)
    {
        auto* listener = static_cast<Connect_listener*>(context);
        // Notified under the lock: the test may end, and the listener go, as soon as it is released.
        std::lock_guard lock(listener->mutex_);
        listener->heard_.push_back({event_id, slot, name != nullptr ? name : "", serial != nullptr ? serial : "",
                                    type != nullptr ? type : ""});
        listener->changed_.notify_all();
        return 0;
    }

    std::vector<Heard> wait_for(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return heard_.size() >= count; });
        return heard_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Heard> heard_;
};

class ConnectionEvents : public Manager_fixture {
protected:
    oru::OruCameraManager* counted_manager()
    {
        oru::OruCameraManager* manager = open_manager();
        EXPECT_TRUE(manager->SetCameraConnectCallback(&Connect_listener::callback, &listener_));
        return manager;
    }

    Connect_listener listener_;
};

TEST_F(ConnectionEvents, APluggedCameraReachesTheApplicationWithItsSlotAndTexts)
{
    kx_sim_legacy_camera_config first = sim_config(KX_SIM_LEGACY_USB, "U0");
    std::snprintf(first.port_type, sizeof first.port_type, "%s", "USB 3.1");
    add_camera(first);
    oru::OruCameraManager* manager = counted_manager();
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);

    kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, "U1");
    std::snprintf(config.port_type, sizeof config.port_type, "%s", "USB 3.0");
    kx_sim_legacy_camera* second = add_camera(config);
    const std::vector<Heard> heard = listener_.wait_for(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].event_id, ICAMERA_INTERFACE_EVENT_ID_CONNECT);
    EXPECT_EQ(heard[0].slot, 1);
    EXPECT_EQ(heard[0].name, "camera U1");
    EXPECT_EQ(heard[0].serial, "U1");
    EXPECT_EQ(heard[0].type, "USB 3.0");
    EXPECT_NE(manager->GetCamera(1), nullptr);
    // The port type is asked of the camera that connected, not of the library's first.
    EXPECT_STREQ(manager->GetCameraAddressStr(1, 3), "USB 3.0");

    ASSERT_EQ(kx_sim_legacy_camera_unplug(second), 1);
    const std::vector<Heard> after = listener_.wait_for(2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].event_id, ICAMERA_INTERFACE_EVENT_ID_DISCONNECT);
    EXPECT_EQ(after[1].slot, 1);
    EXPECT_EQ(after[1].serial, "U1");
    // A disconnected camera keeps its slot.
    EXPECT_NE(manager->GetCamera(1), nullptr);
}

TEST_F(ConnectionEvents, AUsb2CameraIsReportedButGetsNoControl)
{
    oru::OruCameraManager* manager = counted_manager();
    ASSERT_EQ(manager->GetNumberOfCameras(), 0);
    kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, "U0");
    std::snprintf(config.port_type, sizeof config.port_type, "%s", "USB 2.0 High-Speed");
    add_camera(config);
    const std::vector<Heard> heard = listener_.wait_for(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].slot, 0);
    EXPECT_EQ(heard[0].type, "USB 2.0 High-Speed");
    EXPECT_EQ(manager->GetCamera(0), nullptr);
}

// Only a count of -1 skips a library; a library kept with another negative
// count relays its events. The simulator's one event thread keeps the order,
// so the frame grabber's event, when it comes, comes before the USB camera's.
// Both libraries start at slot 0 here.
TEST_F(ConnectionEvents, ANegativeCountOtherThanMinusOneKeepsTheLibrary)
{
    struct Count_case {
        int count;
        std::vector<std::string> serials_heard;
    };
    const Count_case cases[] = {{-1, {"U0"}}, {-2, {"F0", "U0"}}, {-100, {"F0", "U0"}}};
    for (const Count_case& c : cases) {
        SCOPED_TRACE(c.count);
        Connect_listener listener;
        oru::OruCameraManager* manager = open_manager();
        ASSERT_TRUE(manager->SetCameraConnectCallback(&Connect_listener::callback, &listener));
        kx_sim_legacy_force_camera_count(KX_SIM_LEGACY_FRAMEGRABBER, 1, c.count);
        ASSERT_EQ(manager->GetNumberOfCameras(), 0);
        // "USB 2.0" port types: the events are relayed, no control is made.
        const std::pair<int, const char*> plugged[] = {{KX_SIM_LEGACY_FRAMEGRABBER, "F0"}, {KX_SIM_LEGACY_USB, "U0"}};
        for (const auto& [type, serial] : plugged) {
            kx_sim_legacy_camera_config config = sim_config(type, serial);
            std::snprintf(config.port_type, sizeof config.port_type, "%s", "USB 2.0");
            add_camera(config);
        }
        std::vector<Heard> heard = listener.wait_for(c.serials_heard.size());
        std::vector<std::string> serials;
        for (const Heard& h : heard) serials.push_back(h.serial);
        EXPECT_EQ(serials, c.serials_heard);
        close_manager();
        cameras_.clear();
        kx_sim_legacy_force_camera_count(KX_SIM_LEGACY_FRAMEGRABBER, 0, 0);
    }
}

// The objects a camera-interface library made and has not destroyed yet. The
// test's own load keeps the library, and what it counts, past the close.
class Live_objects {
public:
    explicit Live_objects(int position) : library_(oru::interface_library_file_name(position)) {}
    int operator()() const
    {
        const auto count = library_.symbol<int (*)()>("kx_sim_interface_live_objects");
        return count != nullptr ? count() : -1;
    }

private:
    platform::Library library_;
};

// A camera of one library connects into the slot where another library's
// cameras start, replacing the control there: when the manager closes, each
// object still goes to the library that made it. The frame grabber counts one
// camera into slot 0, so the USB library starts at slot 1, where the frame
// grabber's second camera lands too.
TEST_F(ConnectionEvents, AControlInASharedSlotIsReleasedThroughItsOwnLibrary)
{
    struct Order_case {
        const char* name;
        int first_type;
        int second_type;
    };
    const Order_case cases[] = {
        {"frame grabber, then USB", KX_SIM_LEGACY_FRAMEGRABBER, KX_SIM_LEGACY_USB},
        {"USB, then frame grabber", KX_SIM_LEGACY_USB, KX_SIM_LEGACY_FRAMEGRABBER},
    };
    const Live_objects framegrabber_objects(0);
    const Live_objects usb_objects(oru::usb_library_position);
    for (const Order_case& c : cases) {
        SCOPED_TRACE(c.name);
        add_camera(sim_config(KX_SIM_LEGACY_FRAMEGRABBER, "F0"));
        Connect_listener listener;
        oru::OruCameraManager* manager = open_manager();
        ASSERT_TRUE(manager->SetCameraConnectCallback(&Connect_listener::callback, &listener));
        ASSERT_EQ(manager->GetNumberOfCameras(), 1);

        int heard = 0;
        for (int type : {c.first_type, c.second_type}) {
            kx_sim_legacy_camera_config config = sim_config(type, type == KX_SIM_LEGACY_USB ? "U1" : "F1");
            std::snprintf(config.port_type, sizeof config.port_type, "%s", "USB 3.0");
            add_camera(config);
            const std::vector<Heard> events = listener.wait_for(++heard);
            ASSERT_EQ(events.size(), static_cast<std::size_t>(heard));
            ASSERT_EQ(events.back().slot, 1);
        }
        ASSERT_NE(manager->GetCamera(1), nullptr);
        ASSERT_EQ(framegrabber_objects(), 2);
        ASSERT_EQ(usb_objects(), 1);

        close_manager();
        EXPECT_EQ(framegrabber_objects(), 0);
        EXPECT_EQ(usb_objects(), 0);
        cameras_.clear();
    }
}

// Closes the manager from the connect callback, on the library's event thread,
// and tells the test.
struct Closing_listener {
    oru::OruCameraManager* manager;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> closed;

    static int callback(int, int, const char*, const char*, const char*, void* context)
    {
        auto* listener = static_cast<Closing_listener*>(context);
        const bool result = listener->manager->Close();
        std::lock_guard lock(listener->mutex);
        listener->closed = result;
        listener->changed.notify_all();
        return 0;
    }
    std::optional<bool> wait()
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return closed.has_value(); });
        return closed;
    }
};

// The library whose thread runs the callback is not told to unload from
// inside it, and the manager opens and counts again afterwards.
TEST_F(ConnectionEvents, ClosingFromTheConnectCallbackLeavesTheManagerUsable)
{
    oru::OruCameraManager* manager = open_manager();
    Closing_listener listener{manager, {}, {}, {}};
    ASSERT_TRUE(manager->SetCameraConnectCallback(&Closing_listener::callback, &listener));
    ASSERT_EQ(manager->GetNumberOfCameras(), 0);
    add_camera(sim_config(KX_SIM_LEGACY_USB, "U0"));
    ASSERT_EQ(listener.wait(), std::optional<bool>(true));

    ASSERT_TRUE(manager->Open());
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    EXPECT_NE(manager->GetCamera(0), nullptr);
}

// Plugs and unplugs race counting and closing; the application's context is
// freed right after the manager closes, so a late event would touch freed memory.
TEST_F(ConnectionEvents, EventsRacingCountAndCloseNeverReachAClosedManager)
{
    kx_sim_legacy_camera* camera = add_camera(sim_config(KX_SIM_LEGACY_USB, "U0"), false);
    for (int round = 0; round < 20; ++round) {
        auto listener = std::make_unique<Connect_listener>();
        oru::OruCameraManager* manager = open_manager();
        manager->SetCameraConnectCallback(&Connect_listener::callback, listener.get());
        std::atomic<bool> go{false};
        std::thread plugger([&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 3; ++i) {
                kx_sim_legacy_camera_plug(camera);
                kx_sim_legacy_camera_unplug(camera);
            }
        });
        go = true;
        const int count = manager->GetNumberOfCameras();
        EXPECT_TRUE(count == 0 || count == 1);
        close_manager();
        plugger.join();
        listener.reset();
    }
}

}  // namespace
