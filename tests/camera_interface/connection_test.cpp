/*
 * Drives one camera-interface library object, opened on a simulated legacy camera with a fake
 * control, through its connection behaviour, once for each library in library_cases. Datagrams go
 * out through SendData and come back through RecvData. Connect, Stop, Start and the acquisition
 * set-up either reach the control's counters or return fixed error codes. Plug and unplug events
 * are followed to two listeners: the manager's connection callback and the object's own event
 * handler. Both listeners record from another thread behind a mutex, and the test reads them
 * through eventually.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <tuple>

#include "interface_fixture.h"
#include "sim/legacy_camera/register_index.h"
#include "tests/support/eventually.h"

namespace {

using namespace interface_test;
namespace reg = sim::legacy::reg;

using Connection = Interface_test;

TEST_P(Connection, DatagramsGoThroughSendAndReceive) {
    open(config(), 2, false);
    const auto request = legacy_test::get_request(reg::H_SIZE);
    // SendData answers with the number of bytes it sent, so the whole request went out.
    EXPECT_EQ(object->SendData(static_cast<std::uint32_t>(request.size()), request.data()), request.size());
    std::uint8_t reply[13] = {};
    std::uint32_t got = 0;
    // A reply may arrive in several pieces, so reading goes on until all 13 bytes are in; a zero
    // return fails the test instead of looping forever.
    while (got < sizeof reply) {
        const std::uint32_t n = object->RecvData(sizeof reply - got, reply + got, 500);
        ASSERT_GT(n, 0u);
        got += n;
    }
    const std::uint8_t expected[13] = {0, 0, 7, 77, 0, 4, 32, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(reply, expected, sizeof reply), 0);
    // A short wait that yields nothing shows the reply was exactly 13 bytes long.
    EXPECT_EQ(object->RecvData(1, reply, 10), 0u);  // nothing more
}

TEST_P(Connection, ConnectRunsTheControlsConnectionAndNeedsTheCamera) {
    open(config(), 2, false);
    // With the camera plugged, Connect runs the control's ConnectCommon once and returns 0.
    EXPECT_EQ(object->Connect(), 0u);
    EXPECT_EQ(control->connects, 1);
    EXPECT_EQ(object->Stop(), 0u);
    EXPECT_EQ(control->stops, 1);
    EXPECT_EQ(object->Disconnect(), 0u);
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    // Once the camera is unplugged, Connect fails with the comm-failure code before it reaches the
    // control, so the count stays at 1.
    EXPECT_EQ(object->Connect(), static_cast<std::uint32_t>(ORU_ERROR_CAMERA_COMM_FAILURE));
    EXPECT_EQ(control->connects, 1);
}

TEST_P(Connection, StartNeedsAConnection) {
    open(config(), 2, false);
    // The object was opened without a connection, so Start and PrepareAcquisition both fail with
    // comm failure, and the control's StartCommon is never run.
    EXPECT_EQ(object->Start(), static_cast<std::uint32_t>(ORU_ERROR_CAMERA_COMM_FAILURE));
    EXPECT_EQ(object->PrepareAcquisition(&control->state), static_cast<std::uint32_t>(ORU_ERROR_CAMERA_COMM_FAILURE));
    EXPECT_EQ(control->starts, 0);
}

TEST_P(Connection, AcquisitionSetUpAnswersItsCodes) {
    open(config(), 2);
    EXPECT_EQ(object->PrepareAcquisition(&control->state), 0u);
    // PrepareAcquisition reads the camera parameters through the control exactly once.
    EXPECT_EQ(control->parameter_reads, 1);
    EXPECT_EQ(object->SetImageGeometry(&control->state, 16, 32), 0u);
    // A zero dimension is refused as an invalid ROI.
    EXPECT_EQ(object->SetImageGeometry(&control->state, 0, 32), static_cast<std::uint32_t>(ORU_ERROR_INVALID_ROI));
    EXPECT_EQ(object->SetImageBuffers(1, &control->state), 0u);
    // Asking for zero buffers yields the allocation-failure code.
    EXPECT_EQ(object->SetImageBuffers(0, &control->state),
              static_cast<std::uint32_t>(ORU_ERROR_IMAGE_BUFFER_ALLOCATION_FAILURE));
    // Start passes on whatever StartCommon returns; the fake returns start_result before it does
    // any set-up.
    control->start_result = ORU_ERROR_INVALID_BINNING;
    EXPECT_EQ(object->Start(), static_cast<std::uint32_t>(ORU_ERROR_INVALID_BINNING));
}

TEST_P(Connection, LedBelongsToUsbCamerasOnly) {
    open(config(), 2, false);
    // 7 is a sentinel, so the check that follows shows GetUsbLedEnable really wrote 1.
    std::uint32_t on = 7;
    const bool usb = GetParam().interface_type == 5;
    EXPECT_EQ(object->GetUsbLedEnable(&on), usb);
    EXPECT_EQ(object->SetUsbLedEnable(false), usb);
    // Only the USB library turns the LED off; on any other interface the simulated LED stays at 1.
    EXPECT_EQ(kx_sim_legacy_camera_led(camera), usb ? 0 : 1);
    if (usb) {
        EXPECT_EQ(on, 1u);
        EXPECT_TRUE(object->GetUsbLedEnable(&on));
        EXPECT_EQ(on, 0u);
    }
}

// What the manager hears: (event, camera index, context) and the thread it came on.
struct Heard_connections {
    // The record is a global because the manager callback carries only an int context; the mutex
    // is needed because that callback runs on a library thread.
    std::mutex mutex;
    std::vector<std::tuple<int, int, int>> events;
    std::thread::id thread;
    std::vector<std::tuple<int, int, int>> seen() {
        std::lock_guard lock(mutex);
        return events;
    }
} heard;

void manager_callback(int event, int index, int context) {
    std::lock_guard lock(heard.mutex);
    heard.events.emplace_back(event, index, context);
    heard.thread = std::this_thread::get_id();
}

// What a control's event handler hears: the event ids.
struct Heard_events {
    std::mutex mutex;
    std::vector<int> ids;
    std::vector<int> seen() {
        std::lock_guard lock(mutex);
        return ids;
    }
};

void event_handler(OruCameraEvent* event, void* context) {
    auto* events = static_cast<Heard_events*>(context);
    std::lock_guard lock(events->mutex);
    // Ids below 8 are dropped, and the disconnect and reconnect ids the tests expect get through
    // this filter.
    if (event->event_id >= 8) events->ids.push_back(event->event_id);
}

TEST_P(Connection, PlugEventsReachTheManagerAndTheCamerasObjects) {
    {
        // heard is shared by every test and every library instantiation, so it is cleared before
        // this test starts.
        std::lock_guard lock(heard.mutex);
        heard.events.clear();
    }
    open(config(), 2, false);
    kx_sim_legacy_camera* first = camera;
    Heard_events events;
    object->SetEventCallback(event_handler, &events);
    object->EnableEvents(11);
    // The context 2 comes back as the third element of every recorded tuple.
    exports->set_camera_connection_event_callback(manager_callback, 2);
    kx_sim_legacy_camera* second = add_camera(config(), false);
    ASSERT_EQ(kx_sim_legacy_camera_plug(second), 1);  // a new camera takes the next index
    ASSERT_EQ(kx_sim_legacy_camera_unplug(first), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(first), 1);
    // In order: the second camera is plugged at index 1, the first is unplugged from index 0, then
    // the first is plugged back at index 0.
    const std::vector<std::tuple<int, int, int>> expected = {{1, 1, 2}, {2, 0, 2}, {1, 0, 2}};
    EXPECT_TRUE(eventually([&] { return heard.seen().size() == 3; }));
    EXPECT_EQ(heard.seen(), expected);
    // Manager events arrive on a thread other than the test's.
    EXPECT_NE(heard.thread, std::this_thread::get_id());
    EXPECT_TRUE(eventually([&] { return events.seen().size() == 2; }));
    // The first camera's object hears only its own unplug and replug, not the second camera's
    // plug.
    EXPECT_EQ(events.seen(), (std::vector<int>{CAMERA_EVENT_DISCONNECT, CAMERA_EVENT_RECONNECT}));
    EXPECT_STREQ(exports->get_camera_name(1), "simulated legacy camera");  // the new index has its texts
    exports->lib_unload();
    ASSERT_EQ(kx_sim_legacy_camera_unplug(second), 1);
    // After lib_unload, the second camera's unplug reaches the manager callback no more.
    EXPECT_EQ(heard.seen().size(), 3u);  // nothing after lib_unload
}

TEST_P(Connection, EventsAreMaskedUntilEnabled) {
    open(config(), 2, false);
    Heard_events events;
    object->SetEventCallback(event_handler, &events);
    {
        std::lock_guard lock(heard.mutex);
        heard.events.clear();
    }
    exports->set_camera_connection_event_callback(manager_callback, 0);
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    ASSERT_TRUE(eventually([&] { return heard.seen().size() == 1; }));  // the object heard it first
    // The unplug happened while events were masked, so after enabling, only the replug's reconnect
    // reaches the handler.
    object->EnableEvents(11);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    EXPECT_TRUE(eventually([&] { return events.seen().size() == 1; }));
    EXPECT_EQ(events.seen(), std::vector<int>{CAMERA_EVENT_RECONNECT});
}

INSTANTIATE_TEST_SUITE_P(Libraries, Connection, ::testing::ValuesIn(library_cases), library_name);

}  // namespace
