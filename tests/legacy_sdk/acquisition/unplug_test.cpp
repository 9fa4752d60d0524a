// A camera unplugged part-way through an image: acquisition ends with the
// disconnect event and a communication error, nothing hangs, and the images
// the application holds stay valid.
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

class Unplug : public Acquisition_fixture {};

TEST_F(Unplug, MidImageEndsAcquisitionWithTheDisconnectEventAndError)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "UP1");
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(1));
    OruImage* held = control->GetPendingImage();
    ASSERT_NE(held, nullptr);

    // The unplug is set for the next image, so the held image is complete and only a later one is
    // cut.
    ASSERT_EQ(kx_sim_legacy_camera_unplug_in_next_image(camera, config.sensor_width * 10), 1);
    ASSERT_TRUE(heard_.wait_code(ORU_CAMERA_CONTROL_DISCONNECT));
    EXPECT_EQ(control->GetLastError(), static_cast<std::uint32_t>(ORU_ERROR_CAMERA_COMM_FAILURE));
    const std::vector<std::int32_t> codes = heard_.codes();
    // If code 1 is never heard, stopped is codes.end(). The comparison then fails, since the
    // disconnect was already waited for and is in the list.
    const auto stopped = std::find(codes.begin(), codes.end(), 1);
    const auto disconnected = std::find(codes.begin(), codes.end(), ORU_CAMERA_CONTROL_DISCONNECT);
    EXPECT_LT(stopped, disconnected) << "acquisition has ended by the time the application hears of it";

    EXPECT_TRUE(shows_pattern(held, config, whole_sensor(config)));
    EXPECT_TRUE(control->FreeImage(held));
    // Every image still pending after the disconnect must be whole. An image cut by the unplug
    // must never be handed out.
    while (OruImage* image = control->GetPendingImage()) {
        EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config))) << "a cut image was handed out";
        EXPECT_TRUE(control->FreeImage(image));
    }
    // The result is not checked, because acquisition has already ended with the disconnect.
    control->Stop();
    EXPECT_TRUE(control->Close());

    // Plugged back, the camera opens and runs again.
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    ASSERT_TRUE(heard_.wait_code(ORU_CAMERA_CONTROL_RECONNECT));
    ASSERT_TRUE(control->Open());
    // The count is taken before Start, so the wait needs an image from the new acquisition and not
    // one heard before the unplug.
    const int pending = heard_.pending();
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(pending + 1));
    EXPECT_TRUE(control->Stop());
}

// The control callback stops and closes the camera on the callback's own thread when the
// disconnect arrives. It stores Close's result under the mutex and wakes the test.
struct Closer {
    oru::OruCameraControl* control;
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;

    static void control_event(std::int32_t code, void* context)
    {
        auto* closer = static_cast<Closer*>(context);
        if (code != ORU_CAMERA_CONTROL_DISCONNECT) return;
        closer->control->Stop();
        const bool closed = closer->control->Close();
        {
            std::lock_guard lock(closer->mutex);
            closer->closed = closed;
        }
        closer->changed.notify_all();
    }
};

TEST_F(Unplug, TheDisconnectCallbackMayStopAndCloseTheCamera)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_ETHERNET, "UP2", 2);
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    // heard_ gets only image notifications here. The control callback slot is given to closer
    // below.
    ASSERT_TRUE(control->SetImageNotificationCallback(&Heard_callbacks::notification, &heard_));
    Closer closer{control, {}, {}, false};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetCameraControlCallback(&Closer::control_event, &closer));
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(1));

    ASSERT_EQ(kx_sim_legacy_camera_unplug_in_next_image(camera, 100), 1);
    std::unique_lock lock(closer.mutex);
    // wait_for with a predicate returns the predicate's value at the deadline. It is false if
    // Close never reported success within callback_wait.
    EXPECT_TRUE(closer.changed.wait_for(lock, callback_wait, [&] { return closer.closed; }));
}

}  // namespace
