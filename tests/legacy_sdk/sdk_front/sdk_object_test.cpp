// The SDK object: its operations in slot order, without and with the camera
// manager behind them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "tests/legacy_sdk/headers/vtable_slot.h"
#include "tests/legacy_sdk/sdk_front/sdk_fixture.h"
#include "tests/legacy_sdk/support/captured_log.h"

namespace {

TEST(SdkFaces, EveryOperationKeepsItsPosition)
{
    // vtable_slot gives each virtual's position in its interface. Fixing every position here,
    // reserved slots 8 to 12 included, makes any added or moved virtual fail the test.
    EXPECT_EQ(vtable_slot(&OruSDK::Open), 0);
    EXPECT_EQ(vtable_slot(&OruSDK::Close), 1);
    EXPECT_EQ(vtable_slot(&OruSDK::GetNumberOfCameras), 2);
    EXPECT_EQ(vtable_slot(&OruSDK::GetCamera), 3);
    EXPECT_EQ(vtable_slot(&OruSDK::GetCameraInterfaceTypeStr), 4);
    EXPECT_EQ(vtable_slot(&OruSDK::GetCameraAddressStr), 5);
    EXPECT_EQ(vtable_slot(&OruSDK::GetCameraName), 6);
    EXPECT_EQ(vtable_slot(&OruSDK::GetCameraSerialNumStr), 7);
    EXPECT_EQ(vtable_slot(&OruSDK::ReservedSdkA), 8);
    EXPECT_EQ(vtable_slot(&OruSDK::ReservedSdkB), 9);
    EXPECT_EQ(vtable_slot(&OruSDK::ReservedSdkC), 10);
    EXPECT_EQ(vtable_slot(&OruSDK::ReservedSdkD), 11);
    EXPECT_EQ(vtable_slot(&OruSDK::ReservedSdkE), 12);
    EXPECT_EQ(vtable_slot(&OruSDK::GetUtil), 13);
    EXPECT_EQ(vtable_slot(&OruUtil::WriteTiff16), 0);
    EXPECT_EQ(vtable_slot(&OruUtil::WritePng16), 1);
}

using SdkObject = Sdk_fixture;

TEST_F(SdkObject, WithoutACameraManagerAnswersItsDefaults)
{
    // Before Open there is no camera manager: the count is 0 and lookups are null, reserved A to C
    // answer 0 and D and E true. GetUtil still answers and Close still succeeds.
    OruSDK* object = sdk();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetNumberOfCameras(), 0);
    EXPECT_EQ(object->GetCamera(0), nullptr);
    EXPECT_EQ(object->GetCameraInterfaceTypeStr(0), nullptr);
    EXPECT_EQ(object->GetCameraAddressStr(0, 0), nullptr);
    EXPECT_EQ(object->GetCameraName(0), nullptr);
    EXPECT_EQ(object->GetCameraSerialNumStr(0), nullptr);
    EXPECT_EQ(object->ReservedSdkA(), 0u);
    EXPECT_EQ(object->ReservedSdkB(), 0u);
    EXPECT_EQ(object->ReservedSdkC(), 0u);
    EXPECT_TRUE(object->ReservedSdkD());
    EXPECT_TRUE(object->ReservedSdkE());
    EXPECT_NE(object->GetUtil(), nullptr);
    EXPECT_TRUE(object->Close());
}

TEST_F(SdkObject, OpenFindsTheCamerasAndTheirTexts)
{
    // The port type given to the simulated camera is what GetCameraInterfaceTypeStr reports later.
    // The address reads "board 0".
    kx_sim_legacy_camera* camera = add_camera("U0", "USB 3.0 SuperSpeed");
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(sdk()->Open());
    ASSERT_EQ(sdk()->GetNumberOfCameras(), 1);
    OruCamera* first = sdk()->GetCamera(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sdk()->GetCamera(1), nullptr);
    EXPECT_STREQ(sdk()->GetCameraName(0), "camera U0");
    EXPECT_STREQ(sdk()->GetCameraSerialNumStr(0), "U0");
    EXPECT_STREQ(sdk()->GetCameraInterfaceTypeStr(0), "USB 3.0 SuperSpeed");
    EXPECT_STREQ(sdk()->GetCameraAddressStr(0, 0), "board 0");

    // A second Open keeps the manager and its cameras.
    EXPECT_TRUE(sdk()->Open());
    // Getting the same OruCamera pointer after the second Open shows the cameras were kept. Close
    // then drops them, and the count falls to 0.
    EXPECT_EQ(sdk()->GetCamera(0), first);
    EXPECT_TRUE(first->Open());
    EXPECT_TRUE(sdk()->Close());
    EXPECT_EQ(sdk()->GetNumberOfCameras(), 0);
}

// Names and serial numbers pass indices 0 to 8 to the camera manager (which
// logs each request for a serial number) and answer null for the others.
TEST_F(SdkObject, NamesPassOnIndicesUpToEight)
{
    ASSERT_TRUE(sdk()->Open());
    Captured_log log;
    // -1 and 9 lie outside the range, while 0 and 8 are its edges. No camera is plugged, so every
    // index answers null, and the indices differ only in whether the request is logged.
    for (int index : {-1, 0, 8, 9}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sdk()->GetCameraName(index), nullptr);
        EXPECT_EQ(sdk()->GetCameraSerialNumStr(index), nullptr);
        const std::string request = "GetCameraSerialNumStr(camera_number:" + std::to_string(index) + ")";
        EXPECT_EQ(log.with_text(request).size(), index == 0 || index == 8 ? 1u : 0u);
    }
}

struct Connect_event {
    int event_id;
    int camera_index;
    std::string serial;
};

// The first connection event the application hears.
class First_connect_event {
public:
    // The context is the listener. exchange lets only the first event reach set_value, since
    // setting a promise twice throws. A null serial is stored as an empty string.
    static int callback(int event_id, int camera_index, const char*, const char* serial, const char*, void* context)
    {
        auto* self = static_cast<First_connect_event*>(context);
        if (!self->taken_.exchange(true))
            self->event_.set_value({event_id, camera_index, serial != nullptr ? serial : ""});
        return 0;
    }

    // get_future may be called only once per promise, so the test takes it before registering the
    // callback.
    std::future<Connect_event> future() { return event_.get_future(); }

private:
    std::atomic<bool> taken_{false};
    std::promise<Connect_event> event_;
};

TEST_F(SdkObject, ConnectCallbackHearsACameraPluggedIn)
{
    ASSERT_TRUE(sdk()->Open());
    EXPECT_EQ(sdk()->GetNumberOfCameras(), 0);
    First_connect_event listener;
    std::future<Connect_event> heard = listener.future();
    ASSERT_TRUE(library_.set_connect_callback(&First_connect_event::callback, &listener));
    add_camera("U7");
    // The wait result is kept in a bool rather than asserted at once, so Close still runs when no
    // event came.
    const bool heard_in_time = heard.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Closed before the listener goes: no event reaches it afterwards.
    EXPECT_TRUE(sdk()->Close());
    ASSERT_TRUE(heard_in_time);
    const Connect_event event = heard.get();
    EXPECT_EQ(event.event_id, 1);
    EXPECT_EQ(event.camera_index, 0);
    EXPECT_EQ(event.serial, "U7");
}

}  // namespace
