// The control's own rules, over a camera interface that never answers a
// datagram: failed starts, event dispatch, interface numbering, raw data.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/oru_camera_control.h"
#include "tests/legacy_sdk/support/captured_log.h"
#include "tests/legacy_sdk/support/idle_camera_interface.h"

namespace {

// Takes no datagram (so every register write fails at once) and counts stops.
class Deaf_camera final : public Idle_camera_interface {
public:
    // Every send reports zero bytes and every receive reads nothing, so no exchange with the
    // camera ever gets a reply.
    std::uint32_t SendData(std::uint32_t, const void*) override { return 0; }
    std::uint32_t RecvData(std::uint32_t, void*, std::uint32_t) override { return 0; }
    // The type is read from the field on each call, so a test can change `camera.type` on a live
    // control and the next query sees the new value.
    std::uint32_t GetInterfaceType() override { return type; }
    std::uint32_t Start() override { return start_code; }
    // A nonzero `stop_code` makes the stop report failure, but the call is counted either way.
    std::uint32_t Stop() override
    {
        ++stops;
        return stop_code;
    }
    std::uint32_t StartTriggerAcquisition() override { return start_code; }
    // Stopping a triggered acquisition is counted in the same `stops` counter, so tests check one
    // count whichever stop path the control takes.
    bool StopTriggerAcquisition() override
    {
        ++stops;
        return true;
    }

    // With the USB type, a start writes the CAMERA_STATE register, which fails here; type 9 has no
    // register to write.
    std::uint32_t type = CAMERA_TYPE_USB;
    std::uint32_t start_code = 0;
    std::uint32_t stop_code = 0;
    std::atomic<int> stops{0};
};

// The control comes from `Create`, so the smart pointer must hand it back through `Destroy` rather
// than delete it.
struct Control_deleter {
    void operator()(oru::OruCameraControl* control) const { oru::OruCameraControl::Destroy(control); }
};

class Control_rules : public testing::Test {
protected:
    // Members are destroyed in reverse order, so the control goes first, while the camera it
    // points to and the log it writes to are still alive.
    Captured_log log;
    Deaf_camera camera;
    std::unique_ptr<oru::OruCameraControl, Control_deleter> control{oru::OruCameraControl::Create(&camera, "rules")};
};

TEST_F(Control_rules, AStartTheCameraNeverHeardFailsAndStopsTheInterfaceAgain)
{
    // The CAMERA_STATE write is retried, logging attempts #2 to #4, before `Start` gives up, stops
    // the interface exactly once and records a communication failure.
    EXPECT_FALSE(control->Start());
    EXPECT_EQ(control->GetLastError(), static_cast<std::uint32_t>(ORU_ERROR_CAMERA_COMM_FAILURE));
    EXPECT_EQ(camera.stops, 1);
    for (const char* attempt : {"2", "3", "4"})
        EXPECT_TRUE(log.has(kx::log_error,
                            std::string("***ERROR***: OruCameraControl::Start() - m_SyncTable.Set(CAMERA_STATE, 2) "
                                        "failed - retry attempt #") + attempt + "\n"))
            << attempt;
}

TEST_F(Control_rules, AStartTheInterfaceRefusesKeepsItsCode)
{
    // The interface's own refusal code becomes the last error, and no stop follows because the
    // interface never started.
    camera.start_code = 42;
    EXPECT_FALSE(control->Start());
    EXPECT_EQ(control->GetLastError(), 42u);
    // A triggered start refused the same way returns 0 and leaves the code at 42.
    EXPECT_EQ(control->StartTriggerAcquisition(), 0);
    EXPECT_EQ(control->GetLastError(), 42u);
    EXPECT_EQ(camera.stops, 0);
}

// The camera may still run after a stop that failed: the next start stops it first.
TEST_F(Control_rules, AStartAfterAStopThatFailedStopsTheCameraFirst)
{
    camera.type = 9;  // no register to write at the start
    ASSERT_TRUE(control->Start());
    // After this failed stop the control treats the camera as possibly running, so the next
    // `Start` stops it first: one failed stop plus one before the restart makes two.
    camera.stop_code = 9;
    EXPECT_FALSE(control->Stop());
    camera.stop_code = 0;
    EXPECT_TRUE(control->Start());
    EXPECT_EQ(camera.stops, 2);
}

// The camera may have heard a start whose write failed, and the stop after it failed too.
TEST_F(Control_rules, AStartAfterAFailedStartWhoseStopFailedStopsTheCameraFirst)
{
    // The start's write fails and its stop fails too, counting one stop. The later start at type 9
    // stops the camera again first, making two.
    camera.stop_code = 9;
    EXPECT_FALSE(control->Start());
    EXPECT_EQ(camera.stops, 1);
    camera.stop_code = 0;
    camera.type = 9;
    EXPECT_TRUE(control->Start());
    EXPECT_EQ(camera.stops, 2);
}

TEST_F(Control_rules, ATriggeredStartWhoseTriggerStateIsNotWrittenFails)
{
    // On the default USB type the trigger-state write fails, and exactly one stop follows through
    // either stop path.
    EXPECT_EQ(control->StartTriggerAcquisition(), 0);
    EXPECT_EQ(control->GetLastError(), static_cast<std::uint32_t>(ORU_ERROR_CAMERA_COMM_FAILURE));
    EXPECT_EQ(camera.stops, 1);
}

TEST_F(Control_rules, InterfaceTypesAreNumberedForTheApplication)
{
    struct Case {
        std::uint32_t type;
        std::uint32_t answer;
    };
    // The framegrabber is numbered 1, USB 2, and Ethernet 0. An unknown type such as 9 also
    // answers 0 and logs "Invalid interface type!".
    for (const Case& entry : {Case{CAMERA_TYPE_ORU_FRAMEGRABBER, 1}, Case{CAMERA_TYPE_ORU_ETHERNET, 0},
                              Case{CAMERA_TYPE_USB, 2}, Case{9, 0}}) {
        camera.type = entry.type;
        EXPECT_EQ(control->GetCameraInterfaceType(), entry.answer) << entry.type;
    }
    EXPECT_TRUE(log.has(kx::log_information, "Invalid interface type!"));
}

struct Heard_event {
    std::int32_t code;
    std::uint32_t value = 0;
    std::vector<std::int32_t> values;
};

struct Event_listener {
    static void control(std::int32_t code, void* context)
    {
        // The plain control callback keeps only the code, so its recorded value and values stay
        // empty.
        static_cast<Event_listener*>(context)->heard.push_back({code, 0, {}});
    }
    static void control_ex(std::int32_t code, OruCameraControlEventEx* event, void* context)
    {
        // All eight entries of the event's values are copied, so a lost or moved element shows in
        // the comparison.
        static_cast<Event_listener*>(context)->heard_ex.push_back(
            {code, event->value, std::vector<std::int32_t>(event->values, event->values + 8)});
    }
    static void notification(std::int32_t code, void* context)
    {
        static_cast<Event_listener*>(context)->notifications.push_back(code);
    }
    std::vector<Heard_event> heard;
    std::vector<Heard_event> heard_ex;
    std::vector<std::int32_t> notifications;
};

TEST_F(Control_rules, EventsReachTheCallbacksTheirIdsName)
{
    Event_listener listener;
    ASSERT_TRUE(control->SetCameraControlCallback(&Event_listener::control, &listener));
    ASSERT_TRUE(control->SetCameraControlCallbackEx(&Event_listener::control_ex, &listener));
    ASSERT_TRUE(control->SetImageNotificationCallback(&Event_listener::notification, &listener));

    OruCameraEvent event;
    event.event_id = 3;
    event.value = 77;
    event.values[0] = -2;
    event.values[7] = 32767;
    // Event id 3 reaches both the plain control callback and the extended one, the latter with the
    // value and the eight values.
    control->EventCallback(&event);
    // Of these ids, two reach the image notification callback as 0 and 1, and two reach the
    // control callback as DISCONNECT and RECONNECT. The rest reach no callback, with "invalid
    // event id" logged.
    for (std::int32_t id : {6, 7, 8, 9, 10, 11, -1}) {
        event.event_id = id;
        control->EventCallback(&event);
    }
    // A null event reaches no callback; the sizes checked below prove nothing was added.
    control->EventCallback(nullptr);

    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(listener.heard[0].code, 3);
    EXPECT_EQ(listener.heard[1].code, ORU_CAMERA_CONTROL_DISCONNECT);
    EXPECT_EQ(listener.heard[2].code, ORU_CAMERA_CONTROL_RECONNECT);
    ASSERT_EQ(listener.heard_ex.size(), 1u);
    EXPECT_EQ(listener.heard_ex[0].value, 77u);
    EXPECT_EQ(listener.heard_ex[0].values, (std::vector<std::int32_t>{-2, 0, 0, 0, 0, 0, 0, 32767}));
    EXPECT_EQ(listener.notifications, (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(log.has(kx::log_error, "***ERROR***: invalid event id"));
    EXPECT_TRUE(log.has(kx::log_error, "OruCameraControl::EventCallback() - calling back into the app with "
                                       "ORU_CAMERA_CONTROL_DISCONNECT"));
    EXPECT_TRUE(log.has(kx::log_error, "OruCameraControl::EventCallback() - returning from the app after "
                                       "ORU_CAMERA_CONTROL_RECONNECT event"));
    // Dispatching a disconnection also sets the control's last error to a communication failure.
    EXPECT_EQ(control->GetLastError(), static_cast<std::uint32_t>(ORU_ERROR_CAMERA_COMM_FAILURE))
        << "a disconnection is a communication failure";
}

TEST_F(Control_rules, NoImageIsFreedThatWasNotHandedOut)
{
    // Null images are refused, and a control that never started has no pending image to hand out.
    EXPECT_FALSE(control->FreeImage(nullptr));
    EXPECT_FALSE(control->FreeColorImage(nullptr));
    EXPECT_EQ(control->GetPendingImage(), nullptr);
    EXPECT_EQ(control->GetLastPendingColorImage(1), nullptr);
}

TEST_F(Control_rules, RawDataWithoutABufferMovesNothing)
{
    // Without a buffer no byte moves, even with a length of 8, and a null text command is refused.
    EXPECT_EQ(control->SendData(nullptr, 8), 0u);
    EXPECT_EQ(control->RecvData(nullptr, 8, 10), 0u);
    EXPECT_FALSE(control->SetTextCommand(nullptr));
}

}  // namespace
