/*
 * Checks the legacy camera bus as a library sees it: cameras made and released by the Rack
 * fixture, plugged and unplugged, listed per interface type in port order, forced camera counts,
 * per-port texts, links opened on a port, and the LED. Plug events reach listeners through the
 * record callback on a thread other than the test's, and Plug_record gathers them under its mutex
 * so the test can read them while deliveries run. A Barrier in Plug_record lets a test act while a
 * callback is in progress, which pins down the order between an unplug, a listener leaving and a
 * new listener joining. The configuration test checks that each refused camera setting comes back
 * with a reason.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "legacy_link.h"
#include "tests/support/barrier.h"
#include "tests/support/eventually.h"

namespace {

using namespace legacy_test;

// A library's view of its cameras, as plug events tell it. Thread-safe.
struct Plug_record {
    // Guards events and thread, which the delivery thread writes while the test reads them through
    // seen().
    std::mutex mutex;
    // Event 1 is a plug and event 2 an unplug, as the plug, unplug and plug sequence in the
    // listener test shows.
    std::vector<std::pair<int, int>> events;  // (event, port)
    // Id of the thread that made the latest delivery, compared with the test's own thread.
    std::thread::id thread;
    // Id returned by kx_sim_legacy_link_listen, used when the callback unlistens itself.
    int listener = 0;
    bool unlisten_inside = false;
    // When set, each delivery waits through two barrier rounds after recording, so the test can
    // act between them while the callback is still running.
    Barrier* hold = nullptr;  // the test acts between two rounds while the call runs

    // Returns a copy so that callers compare a snapshot while deliveries may still be adding
    // events.
    std::vector<std::pair<int, int>> seen() {
        std::lock_guard lock(mutex);
        return events;
    }
};

// Recording is done under the lock, and the lock is released before the barrier waits and the
// unlisten. A seen() call from the test therefore never blocks on a callback parked at the
// barrier.
void record(int event, int port, void* context) {
    auto* plugs = static_cast<Plug_record*>(context);
    {
        std::lock_guard lock(plugs->mutex);
        plugs->events.emplace_back(event, port);
        plugs->thread = std::this_thread::get_id();
    }
    if (plugs->hold) {
        plugs->hold->arrive_and_wait();
        plugs->hold->arrive_and_wait();
    }
    if (plugs->unlisten_inside) kx_sim_legacy_link_unlisten(plugs->listener);
}

// Several cameras, made and released by the test.
class Rack : public ::testing::Test {
protected:
    // Destroys every camera made through make and lifts any forced count on each interface type in
    // the loop's range. The forced count belongs to the interface type rather than to any camera,
    // so it would otherwise carry over into the next test.
    void TearDown() override {
        for (auto* camera : cameras) kx_sim_legacy_camera_destroy(camera);
        for (int type = KX_SIM_LEGACY_FRAMEGRABBER; type <= KX_SIM_LEGACY_USB; ++type)
            kx_sim_legacy_force_camera_count(type, 0, 0);
    }

    // Takes the default configuration for the type and changes only the serial. Several cameras
    // may share the default serial, as the first test does. The camera is kept in cameras so
    // TearDown destroys it.
    kx_sim_legacy_camera* make(int interface_type, const char* serial = "LC0001") {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, interface_type);
        std::strcpy(config.serial_number, serial);
        auto* camera = kx_sim_legacy_camera_create(&config, nullptr, 0);
        EXPECT_NE(camera, nullptr);
        cameras.push_back(camera);
        return camera;
    }

    // A negative count gives an empty list. The count can exceed the 16 slots, since
    // kx_sim_legacy_link_ports with no buffer still returns the number of ports, so only
    // min(count, 16) ports are copied.
    static std::vector<int> ports(int interface_type) {
        int ports[16];
        const int count = kx_sim_legacy_link_ports(interface_type, ports, 16);
        return count < 0 ? std::vector<int>{} : std::vector<int>(ports, ports + std::min(count, 16));
    }

    std::vector<kx_sim_legacy_camera*> cameras;
};

// Ports are given in creation order, so second is first + 1. Only plugged cameras are listed,
// sorted by port even though second was plugged first. A repeated plug or unplug returns 0.
TEST_F(Rack, LibrarySeesOnlyItsPluggedCamerasInPortOrder) {
    auto* first = make(KX_SIM_LEGACY_USB);
    auto* second = make(KX_SIM_LEGACY_USB);
    auto* grabber = make(KX_SIM_LEGACY_FRAMEGRABBER);
    EXPECT_EQ(kx_sim_legacy_camera_port(second), kx_sim_legacy_camera_port(first) + 1);
    EXPECT_TRUE(ports(KX_SIM_LEGACY_USB).empty());
    ASSERT_EQ(kx_sim_legacy_camera_plug(second), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(first), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(grabber), 1);
    EXPECT_EQ(ports(KX_SIM_LEGACY_USB),
              (std::vector<int>{kx_sim_legacy_camera_port(first), kx_sim_legacy_camera_port(second)}));
    EXPECT_EQ(ports(KX_SIM_LEGACY_FRAMEGRABBER), std::vector<int>{kx_sim_legacy_camera_port(grabber)});
    EXPECT_TRUE(ports(KX_SIM_LEGACY_ETHERNET).empty());
    EXPECT_EQ(kx_sim_legacy_camera_plug(first), 0);
    ASSERT_EQ(kx_sim_legacy_camera_unplug(first), 1);
    EXPECT_EQ(kx_sim_legacy_camera_unplug(first), 0);
    EXPECT_EQ(ports(KX_SIM_LEGACY_USB), std::vector<int>{kx_sim_legacy_camera_port(second)});
}

// kx_sim_legacy_link_forced_count returns 0 while no count is forced, and returns 1 and fills
// count while one is. Forcing -1 is accepted, the port list still shows the real camera, forcing 0
// lifts the count, and type 7 is refused.
TEST_F(Rack, ForcedCountIsAnsweredUntilLifted) {
    ASSERT_EQ(kx_sim_legacy_camera_plug(make(KX_SIM_LEGACY_ETHERNET)), 1);
    int count = 0;
    EXPECT_EQ(kx_sim_legacy_link_forced_count(KX_SIM_LEGACY_ETHERNET, &count), 0);
    ASSERT_EQ(kx_sim_legacy_force_camera_count(KX_SIM_LEGACY_ETHERNET, 1, -1), 1);
    EXPECT_EQ(kx_sim_legacy_link_forced_count(KX_SIM_LEGACY_ETHERNET, &count), 1);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(kx_sim_legacy_link_ports(KX_SIM_LEGACY_ETHERNET, nullptr, 0), 1);  // the cameras are still there
    ASSERT_EQ(kx_sim_legacy_force_camera_count(KX_SIM_LEGACY_ETHERNET, 0, 0), 1);
    EXPECT_EQ(kx_sim_legacy_link_forced_count(KX_SIM_LEGACY_ETHERNET, &count), 0);
    EXPECT_EQ(kx_sim_legacy_force_camera_count(7, 1, 3), 0);
}

// Address texts are picked by KX_SIM_LEGACY_TEXT_ADDRESS plus the address index, so + 1 reads
// config.address[1].
TEST_F(Rack, TextsOfAPortComeFromItsCamera) {
    kx_sim_legacy_camera_config config;
    kx_sim_legacy_camera_default_config(&config, KX_SIM_LEGACY_USB);
    std::strcpy(config.name, "left");
    std::strcpy(config.serial_number, "{77}");
    std::strcpy(config.port_type, "USB 2.0");
    std::strcpy(config.address[1], "hub 3");
    auto* camera = kx_sim_legacy_camera_create(&config, nullptr, 0);
    cameras.push_back(camera);
    const int port = kx_sim_legacy_camera_port(camera);
    const struct {
        int which;
        const char* text;
    } cases[] = {{KX_SIM_LEGACY_TEXT_NAME, "left"},
                 {KX_SIM_LEGACY_TEXT_SERIAL, "{77}"},
                 {KX_SIM_LEGACY_TEXT_PORT_TYPE, "USB 2.0"},
                 {KX_SIM_LEGACY_TEXT_ADDRESS + 1, "hub 3"}};
    for (const auto& c : cases) {
        char text[64] = "";
        EXPECT_EQ(kx_sim_legacy_link_text(KX_SIM_LEGACY_USB, port, c.which, text, sizeof text), 1);
        EXPECT_STREQ(text, c.text);
    }
    // A three-byte buffer still succeeds, holding the truncated name "le" and its terminator. An
    // unknown text selector, or the right port under the wrong interface type, returns 0.
    char small[3];
    EXPECT_EQ(kx_sim_legacy_link_text(KX_SIM_LEGACY_USB, port, KX_SIM_LEGACY_TEXT_NAME, small, sizeof small), 1);
    EXPECT_STREQ(small, "le");
    EXPECT_EQ(kx_sim_legacy_link_text(KX_SIM_LEGACY_USB, port, 6, small, sizeof small), 0);
    EXPECT_EQ(kx_sim_legacy_link_text(KX_SIM_LEGACY_ETHERNET, port, KX_SIM_LEGACY_TEXT_NAME, small, sizeof small), 0);
}

// Each listener hears only its own interface type, so the USB listener stays empty. The three
// events arrive in order, on a thread other than the test's. After unlisten, the final unplug must
// add nothing.
TEST_F(Rack, PlugEventsReachTheLibrarysListenersOnAnotherThread) {
    auto* camera = make(KX_SIM_LEGACY_FRAMEGRABBER);
    Plug_record plugs, others;
    plugs.listener = kx_sim_legacy_link_listen(KX_SIM_LEGACY_FRAMEGRABBER, record, &plugs);
    others.listener = kx_sim_legacy_link_listen(KX_SIM_LEGACY_USB, record, &others);
    ASSERT_GT(plugs.listener, 0);
    const int port = kx_sim_legacy_camera_port(camera);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    const std::vector<std::pair<int, int>> expected = {{1, port}, {2, port}, {1, port}};
    EXPECT_TRUE(eventually([&] { return plugs.seen().size() == 3; }));
    EXPECT_EQ(plugs.seen(), expected);
    EXPECT_NE(plugs.thread, std::this_thread::get_id());
    EXPECT_TRUE(others.seen().empty());
    kx_sim_legacy_link_unlisten(plugs.listener);
    kx_sim_legacy_link_unlisten(others.listener);
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    EXPECT_EQ(plugs.seen().size(), 3u);
}

// The callback unlistens itself during the plug delivery, so the later unplug must not reach it
// and its record stays at one event.
TEST_F(Rack, ListenerMayLeaveFromInsideItsCall) {
    auto* camera = make(KX_SIM_LEGACY_USB);
    Plug_record plugs;
    plugs.unlisten_inside = true;
    plugs.listener = kx_sim_legacy_link_listen(KX_SIM_LEGACY_USB, record, &plugs);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    EXPECT_TRUE(eventually([&] { return plugs.seen().size() == 1; }));
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    // A new listener starts delivery again and hears the next event alone.
    Plug_record later;
    later.listener = kx_sim_legacy_link_listen(KX_SIM_LEGACY_USB, record, &later);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    EXPECT_TRUE(eventually([&] { return later.seen().size() == 1; }));
    kx_sim_legacy_link_unlisten(later.listener);
    EXPECT_EQ(plugs.seen().size(), 1u);
}

// The listener leaves only after an unplug was queued for it and a new one
// joined: the new one must not hear that unplug.
TEST_F(Rack, ANewListenerHearsNothingFromBeforeItListened) {
    // The plug delivery is held at the first barrier round while the test unplugs and then adds
    // later. Only after that does the second round let the callback unlisten, so the unplug was
    // already queued while plugs still listened and before later joined.
    auto* camera = make(KX_SIM_LEGACY_USB);
    const int port = kx_sim_legacy_camera_port(camera);
    Barrier inside(2);
    Plug_record plugs;
    plugs.unlisten_inside = true;
    plugs.hold = &inside;
    plugs.listener = kx_sim_legacy_link_listen(KX_SIM_LEGACY_USB, record, &plugs);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    inside.arrive_and_wait();
    // The result is checked only after the second round. An ASSERT failing earlier would end the
    // test while the delivery thread still waits at the barrier.
    const int unplugged = kx_sim_legacy_camera_unplug(camera);
    Plug_record later;
    later.listener = kx_sim_legacy_link_listen(KX_SIM_LEGACY_USB, record, &later);
    inside.arrive_and_wait();
    ASSERT_EQ(unplugged, 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    // Events come in order: had the unplug reached it, it would come first.
    EXPECT_TRUE(eventually([&] { return !later.seen().empty(); }));
    kx_sim_legacy_link_unlisten(later.listener);
    EXPECT_EQ(later.seen(), (std::vector<std::pair<int, int>>{{1, port}}));
    EXPECT_EQ(plugs.seen(), (std::vector<std::pair<int, int>>{{1, port}}));
}

// The link stays usable after its camera is destroyed: it reports unplugged, sends nothing and
// must still be closed. Clearing cameras keeps TearDown from destroying the camera a second time.
TEST_F(Rack, LinkOutlivesItsCameraBeingReleased) {
    auto* camera = make(KX_SIM_LEGACY_USB);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    kx_sim_legacy_link* link = kx_sim_legacy_link_open(KX_SIM_LEGACY_USB, kx_sim_legacy_camera_port(camera));
    ASSERT_NE(link, nullptr);
    kx_sim_legacy_camera_destroy(camera);
    cameras.clear();
    EXPECT_EQ(kx_sim_legacy_link_plugged(link), 0);
    const Bytes request = get_request(13);
    EXPECT_EQ(kx_sim_legacy_link_send(link, request.data(), static_cast<unsigned>(request.size())), 0u);
    kx_sim_legacy_link_close(link);
}

// The LED starts on. Setting it through the link shows on the camera, and an unplug followed by a
// plug turns it back on.
TEST_F(Rack, LedIsOnAtPowerUpAndFollowsTheLibrary) {
    auto* camera = make(KX_SIM_LEGACY_USB);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    kx_sim_legacy_link* link = kx_sim_legacy_link_open(KX_SIM_LEGACY_USB, kx_sim_legacy_camera_port(camera));
    int on = -1;
    ASSERT_EQ(kx_sim_legacy_link_led(link, &on), 1);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(kx_sim_legacy_link_set_led(link, 0), 1);
    EXPECT_EQ(kx_sim_legacy_camera_led(camera), 0);
    kx_sim_legacy_camera_unplug(camera);
    kx_sim_legacy_camera_plug(camera);
    EXPECT_EQ(kx_sim_legacy_camera_led(camera), 1);
    kx_sim_legacy_link_close(link);
}

// Each case makes one change to the USB defaults. create must return null and write a non-empty
// reason into the buffer. A null configuration must also return null, with no reason buffer given.
TEST(RackConfiguration, RefusedConfigurationsSayWhy) {
    const struct {
        const char* what;
        void (*change)(kx_sim_legacy_camera_config&);
    } cases[] = {
        {"interface", [](kx_sim_legacy_camera_config& c) { c.interface_type = 6; }},
        {"taps", [](kx_sim_legacy_camera_config& c) { c.taps = 3; }},
        {"odd width with taps", [](kx_sim_legacy_camera_config& c) { c.taps = 2, c.sensor_width = 63; }},
        {"4-tap height", [](kx_sim_legacy_camera_config& c) { c.taps = 4, c.sensor_height = 30; }},
        {"bit depth", [](kx_sim_legacy_camera_config& c) { c.bit_depth = 17; }},
        {"packed depth", [](kx_sim_legacy_camera_config& c) { c.interface_type = 4, c.taps = 2, c.bit_depth = 14; }},
        {"phase", [](kx_sim_legacy_camera_config& c) { c.cfa_phase = 5; }},
        {"text", [](kx_sim_legacy_camera_config& c) { std::memset(c.model, 'x', sizeof c.model); }},
        {"flash", [](kx_sim_legacy_camera_config& c) { c.flash_page_size = 8; }},
        {"table rows", [](kx_sim_legacy_camera_config& c) { c.tap_table_rows = 2; }},
        {"tables beyond flash", [](kx_sim_legacy_camera_config& c) { c.taps = 4, c.flash_pages = 1, c.flash_page_size = 64; }},
        {"frame rate", [](kx_sim_legacy_camera_config& c) { c.frame_rate = -1; }},
    };
    for (const auto& c : cases) {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, KX_SIM_LEGACY_USB);
        c.change(config);
        char reason[128] = "";
        EXPECT_EQ(kx_sim_legacy_camera_create(&config, reason, sizeof reason), nullptr) << c.what;
        EXPECT_STRNE(reason, "") << c.what;
    }
    EXPECT_EQ(kx_sim_legacy_camera_create(nullptr, nullptr, 0), nullptr);
}

}  // namespace
