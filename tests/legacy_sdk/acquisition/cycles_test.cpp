// Starting and stopping many times leaves no thread, image or memory behind.
#include "platform/process_usage.h"
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"
#include "tests/support/held_memory.h"

namespace {

class Cycles : public Acquisition_fixture {
protected:
    // One start, one image taken and given back, one stop, the images not
    // taken given back too.
    void cycle(oru::OruCameraControl* control)
    {
        const int pending = heard_.pending();
        ASSERT_TRUE(control->Start()) << control->GetLastErrorName();
        ASSERT_TRUE(heard_.wait_pending(pending + 1));
        OruImage* image = control->GetPendingImage();
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(control->FreeImage(image));
        ASSERT_TRUE(control->Stop());
        ASSERT_TRUE(control->FreeAllPendingImages());
    }

    // The pool's images, counted by taking every free one the way the camera interface does.
    static int pool_images(oru::OruCameraControl* control)
    {
        control->FreeAllPendingImages();
        std::vector<OruImage*> taken;
        while (OruImage* image = control->GetFreePoolImage()) taken.push_back(image);
        for (OruImage* image : taken) control->ReleasePoolImage(image);
        return static_cast<int>(taken.size());
    }
};

TEST_F(Cycles, AHundredStartsAndStopsLeaveNothingBehind)
{
    oru::OruCameraControl* control = open_only(small_config(KX_SIM_LEGACY_USB, "CY1"));
    ASSERT_NE(control, nullptr);
    listen(control);
    for (int i = 0; i < 3; ++i) cycle(control);  // warm up: lazily made state
    const std::size_t threads = platform::process_thread_count();
    const std::size_t memory = camera_test::held_memory();
    for (int i = 0; i < 100 && !HasFatalFailure(); ++i) cycle(control);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(pool_images(control), 8) << "every image is back in the pool";
    EXPECT_LE(platform::process_thread_count(), threads);
    const std::size_t now = camera_test::held_memory();
    const std::size_t grown = now > memory ? now - memory : 0;
    // One lost image of this camera is 6 KiB and its record more; a lost pool far more.
    EXPECT_LT(grown, 512u * 1024) << "memory grew by " << grown << " bytes over 100 cycles";
}

}  // namespace
