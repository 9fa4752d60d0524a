// Triggered acquisition: one image per software trigger or hardware pulse,
// and the trigger wiring the control tells the camera.
#include <algorithm>

#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

class Triggered : public Acquisition_fixture, public testing::WithParamInterface<int> {};

TEST_P(Triggered, EachSoftwareTriggerGivesTheNextFrame)
{
    const kx_sim_legacy_camera_config config = small_config(GetParam(), "TR1");
    kx_sim_legacy_camera* camera = add_camera(config);
    // Ethernet cameras are put in trigger mode by the application's parameter;
    // the control does it for the others.
    if (GetParam() == KX_SIM_LEGACY_ETHERNET) set_register(camera, oru::TRIGGER_STATE, 1);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);

    ASSERT_EQ(control->StartTriggerAcquisition(), 1) << control->GetLastErrorName();
    for (std::uint32_t frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(control->SoftwareTrigger());
        ASSERT_TRUE(heard_.wait_pending(static_cast<int>(frame)));
        OruImage* image = control->GetPendingImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->image_number, frame);
        EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config)));
        EXPECT_EQ(control->GetPendingImage(), nullptr) << "one image a trigger";
        EXPECT_TRUE(control->FreeImage(image));
    }

    // A restart arms the camera again: frames count from 1.
    ASSERT_TRUE(control->StopTriggerAcquisition(true));
    // StopTriggerAcquisition(true) restarts and re-arms the camera, so this trigger is sent
    // without another StartTriggerAcquisition call.
    ASSERT_TRUE(control->SoftwareTrigger());
    // heard_ keeps counting from the first three triggers, so this image is the fourth
    // notification overall, even though its image_number starts again at 1.
    ASSERT_TRUE(heard_.wait_pending(4));
    OruImage* image = control->GetPendingImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image_number, 1u);
    EXPECT_TRUE(control->FreeImage(image));
    // With false, the call only stops. The wiring test below shows this form sends just "stop
    // \r\n".
    EXPECT_TRUE(control->StopTriggerAcquisition(false));
}

// The parameter is the interface type given to small_config, so each test here runs once against a
// simulated USB camera, frame grabber camera and Ethernet camera.
INSTANTIATE_TEST_SUITE_P(Libraries, Triggered,
                         testing::Values(KX_SIM_LEGACY_USB, KX_SIM_LEGACY_FRAMEGRABBER, KX_SIM_LEGACY_ETHERNET),
                         [](const testing::TestParamInfo<int>& info) {
                             // Any value other than USB or frame grabber is named Ethernet. A
                             // fourth interface added to Values would need its own branch here.
                             return std::string(info.param == KX_SIM_LEGACY_USB            ? "Usb"
                                                : info.param == KX_SIM_LEGACY_FRAMEGRABBER ? "CameraLink"
                                                                                          : "Ethernet");
                         });

// Averaging three frames of the ramp, whose samples grow by one a frame:
// image k is the truncated mean of frames k-2 .. k (of those there are), which
// is the sample of frame k-1.
class Averaging : public Acquisition_fixture {};

TEST_F(Averaging, ImagesAreTheMeanOfTheLastFrames)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "TR2");
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    listen(control);
    ASSERT_TRUE(control->SetImageAvgFrameCount(3));
    EXPECT_EQ(control->GetImageAvgFrameCount(), 3u);
    // A triggered start makes each frame wait for a software trigger. Frames and images then stay
    // in step, so image k can be checked against frame k.
    ASSERT_EQ(control->StartTriggerAcquisition(), 1);
    for (std::uint32_t frame = 1; frame <= 5; ++frame) {
        ASSERT_TRUE(control->SoftwareTrigger());
        ASSERT_TRUE(heard_.wait_pending(static_cast<int>(frame)));
        OruImage* image = control->GetPendingImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->image_number, frame);
        // frame - 1 is unsigned, so std::max keeps frame 1 at sample 1. Frame 1 averages only
        // itself (1). Frame 2 is the mean of 1 and 2, truncated to 1. Frame 3 is the mean of 1..3,
        // which is 2. Frame 5 is the mean of 3..5, which is 4.
        EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config), std::max(frame - 1, 1u))) << frame;
        EXPECT_TRUE(control->FreeImage(image));
    }
    EXPECT_TRUE(control->StopTriggerAcquisition(false));
}

class Trigger_wiring : public Acquisition_fixture {
protected:
    // The text commands the camera received from index on.
    static std::vector<std::string> texts_from(kx_sim_legacy_camera* camera, std::size_t index)
    {
        // Opening the camera and the other setup also send text, so only these four prefixes are
        // kept. rfind(prefix, 0) == 0 is a starts-with test.
        std::vector<std::string> texts;
        const std::vector<std::string> all = requests(camera);
        for (std::size_t i = index; i < all.size(); ++i)
            if (all[i].rfind("trig", 0) == 0 || all[i].rfind("arm", 0) == 0 || all[i].rfind("calc", 0) == 0 ||
                all[i].rfind("stop", 0) == 0)
                texts.push_back(all[i]);
        return texts;
    }
};

TEST_F(Trigger_wiring, AFreeRunningStartOnUsbTurnsTheSoftwareTriggerOnAndTheInputsOff)
{
    kx_sim_legacy_camera* camera = add_camera(small_config(KX_SIM_LEGACY_USB, "TW1"));
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    // The count is taken after Open, so the comparison sees only what Start sent.
    const std::size_t before = requests(camera).size();
    ASSERT_TRUE(control->Start());
    // Vector equality also checks order: the software trigger is turned on before the camera link
    // and external inputs are turned off.
    EXPECT_EQ(texts_from(camera, before),
              (std::vector<std::string>{"trig sw on\r\n", "trig cl off\r\n", "trig a off\r\n"}));
    EXPECT_TRUE(control->Stop());
}

TEST_F(Trigger_wiring, TriggeredStartCommandsAreCalcSoftwareTriggerAndArm)
{
    kx_sim_legacy_camera* camera = add_camera(small_config(KX_SIM_LEGACY_USB, "TW2"));
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    const std::size_t before = requests(camera).size();
    ASSERT_EQ(control->StartTriggerAcquisition(), 1);
    // "trig sw on \r\n" with a space before the line end is a different string from the first
    // "trig sw on\r\n". Both are expected in this order.
    EXPECT_EQ(texts_from(camera, before),
              (std::vector<std::string>{"trig sw on\r\n", "trig cl off\r\n", "calc \r\n", "trig sw on \r\n", "arm \r\n"}));
    // The count is taken again after the start, so the stop check sees only the commands the stop
    // itself sent.
    const std::size_t started = requests(camera).size();
    EXPECT_TRUE(control->StopTriggerAcquisition(false));
    EXPECT_EQ(texts_from(camera, started), (std::vector<std::string>{"stop \r\n"}));
}

TEST_F(Trigger_wiring, WithTheHardwareTriggerActiveAPulseGivesAnImage)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "TW3");
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);
    // The flag is set in the control's own state before Start. It is never sent as a parameter,
    // yet it turns the wiring around: software trigger off, both inputs on and set high.
    control->GetCameraState()->hw_trigger_active = 1;
    const std::size_t before = requests(camera).size();
    ASSERT_TRUE(control->Start()) << control->GetLastErrorName();
    EXPECT_EQ(texts_from(camera, before),
              (std::vector<std::string>{"trig sw off\r\n", "trig cl on\r\n", "trig a on\r\n", "trig cl hi\r\n",
                                        "trig a hi\r\n"}));
    // The pulse comes from the simulated camera, not from the control, so the image proves the
    // camera was armed for the hardware input.
    ASSERT_EQ(kx_sim_legacy_camera_trigger(camera), 1);
    ASSERT_TRUE(heard_.wait_pending(1));
    OruImage* image = control->GetPendingImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image_number, 1u);
    EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config)));
    EXPECT_TRUE(control->FreeImage(image));
    EXPECT_TRUE(control->Stop());
}

}  // namespace
