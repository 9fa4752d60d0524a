// Images the application takes by polling: the pending list filled to the
// pool's size, the newest image, and images that stay the application's own
// through stops, starts with a new geometry, and close.
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

class Images : public Acquisition_fixture {
protected:
    // Fills the pool: the camera runs until images are dropped for want of a free one.
    void fill_pool(oru::OruCameraControl* control)
    {
        listen(control);
        ASSERT_TRUE(control->Start()) << control->GetLastErrorName();
        ASSERT_TRUE(heard_.wait_dropped(1)) << "the camera never found the pool full";
    }

    static constexpr int pool_size = 8;
};

TEST_F(Images, WithThePendingListFullPollingTakesEveryImageOldestFirst)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "IM1");
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    fill_pool(control);
    EXPECT_GT(control->GetCameraInterface()->GetDroppedFrames(), 0u);

    std::vector<OruImage*> taken;
    for (int i = 0; i < pool_size; ++i) {
        OruImage* image = control->GetPendingImage();
        ASSERT_NE(image, nullptr) << "the full pool gave only " << i << " images";
        EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config)));
        if (!taken.empty()) {
            EXPECT_GT(image->image_number, taken.back()->image_number);
        }
        taken.push_back(image);
    }
    // Every image is out: the camera has nowhere to put the next one.
    EXPECT_EQ(control->GetPendingImage(), nullptr);
    for (OruImage* image : taken) EXPECT_TRUE(control->FreeImage(image));
    ASSERT_TRUE(heard_.wait_pending(pool_size + 1)) << "images flow again once given back";
    EXPECT_TRUE(control->Stop());
}

TEST_F(Images, TheLastPendingImageIsTheNewestAndTheOlderAreReused)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_FRAMEGRABBER, "IM2");
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    fill_pool(control);
    ASSERT_TRUE(control->Stop());

    OruImage* newest = control->GetLastPendingImage();
    ASSERT_NE(newest, nullptr);
    EXPECT_TRUE(shows_pattern(newest, config, whole_sensor(config)));
    EXPECT_EQ(control->GetPendingImage(), nullptr) << "the older images went back to the pool";
    EXPECT_TRUE(control->FreeImage(newest));
}

TEST_F(Images, AnImageIsGivenBackOnceAndOnlyByTheApplication)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "IM3");
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    fill_pool(control);
    OruImage* image = control->GetPendingImage();
    ASSERT_NE(image, nullptr);
    const std::uint32_t frame = image->image_number;

    // The camera side gives back or reuses no image the application holds.
    EXPECT_FALSE(control->ReleasePoolImage(image));
    EXPECT_FALSE(control->SetPendingPoolImage(image));
    control->FreeAllImages();
    ASSERT_TRUE(heard_.wait_pending(pool_size + 2));
    EXPECT_EQ(image->image_number, frame);
    EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config)));

    EXPECT_TRUE(control->FreeImage(image));
    EXPECT_FALSE(control->FreeImage(image)) << "given back twice";
    EXPECT_TRUE(control->Stop());
}

// A new region at the next start rebuilds the pool, and close frees it: an
// image the application still holds keeps its samples until it gives it back.
TEST_F(Images, AnImageHeldThroughARebuildAndCloseKeepsItsSamples)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "IM4");
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    fill_pool(control);
    OruImage* held = control->GetPendingImage();
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(control->Stop());

    set_register(camera, oru::V_ROI_PIXELS, 24);
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(pool_size + 1));
    OruImage* smaller = control->GetPendingImage();
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(smaller->height, 24u);
    EXPECT_TRUE(control->FreeImage(smaller));
    ASSERT_TRUE(control->Stop());
    EXPECT_TRUE(shows_pattern(held, config, whole_sensor(config)));

    ASSERT_TRUE(control->Close());
    EXPECT_TRUE(shows_pattern(held, config, whole_sensor(config)));
    EXPECT_TRUE(control->FreeImage(held));
    EXPECT_FALSE(control->FreeImage(held));
}

}  // namespace
