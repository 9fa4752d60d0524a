// The colour road end to end on a simulated colour camera whose mosaic holds
// one level per colour: every demosaiced pixel is that level, and each output
// format, table and the scratchpad pipeline are seen in the colour buffer.
#include "legacy_sdk/colour/output_table.h"
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

constexpr std::uint32_t full_road = 1;
constexpr std::uint32_t demosaic_only = 0;

kx_sim_legacy_camera_config colour_config(const char* serial, int phase)
{
    kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, serial);
    config.cfa_phase = phase;
    config.pattern = KX_SIM_LEGACY_PATTERN_BAYER_LEVELS;
    return config;
}

// The levels of the blue, green and red sites in a frame.
std::array<std::uint16_t, 3> levels(const kx_sim_legacy_camera_config& config, std::uint32_t frame)
{
    std::array<std::uint16_t, 3> level{};
    for (int element = 0; element < 3; ++element)
        level[element] = static_cast<std::uint16_t>(config.bayer_levels[element] + static_cast<int>(frame));
    return level;
}

// Every pixel of the colour buffer holds the three values, as 16-bit samples or as bytes.
template <typename Sample>
testing::AssertionResult every_pixel_is(const OruColorImage* image, std::array<std::uint32_t, 3> value,
                                        std::uint32_t stride)
{
    if (image == nullptr || image->color_buffer == nullptr) return testing::AssertionFailure() << "no colour output";
    const auto* samples = reinterpret_cast<const Sample*>(image->color_buffer);
    for (std::uint32_t pixel = 0; pixel < image->width * image->height; ++pixel)
        for (std::uint32_t element = 0; element < 3; ++element)
            if (samples[pixel * stride + element] != value[element])
                return testing::AssertionFailure() << "pixel " << pixel << " element " << element << " is "
                                                   << +samples[pixel * stride + element] << ", not " << value[element];
    return testing::AssertionSuccess();
}

class Colour_road : public Acquisition_fixture {
protected:
    // Starts the camera and takes one colour image in the given mode.
    OruColorImage* take(oru::OruCameraControl* control, std::uint32_t mode)
    {
        const int pending = heard_.pending();
        EXPECT_TRUE(control->Start()) << control->GetLastErrorName();
        EXPECT_TRUE(heard_.wait_pending(pending + 1));
        EXPECT_TRUE(control->Stop());
        return control->GetLastPendingColorImage(mode);
    }

    oru::OruCameraControl* open_colour(const kx_sim_legacy_camera_config& config)
    {
        oru::OruCameraControl* control = open_only(config);
        if (control != nullptr) listen(control);
        return control;
    }
};

// Through the camera's own correction matrix (the identity here), 16-bit output at the input depth.
void linear_identity(OruCameraInternal* camera)
{
    EXPECT_TRUE(camera->ClearColorTransform());
    EXPECT_TRUE(camera->ConcatenateColorTransform(8, 0));
    EXPECT_TRUE(camera->ConcatenateColorTransform(1, 0));
    EXPECT_TRUE(camera->CommitColorPipeline());
}

TEST_F(Colour_road, EveryPhaseDemosaicsToTheLevelsOfItsSites)
{
    for (int phase = 1; phase <= 4; ++phase) {
        SCOPED_TRACE(phase);
        close_manager();
        const kx_sim_legacy_camera_config config = colour_config(("CR" + std::to_string(phase)).c_str(), phase);
        cameras_.clear();
        oru::OruCameraControl* control = open_colour(config);
        ASSERT_NE(control, nullptr);
        linear_identity(control);
        OruColorImage* image = take(control, full_road);
        ASSERT_NE(image, nullptr);
        const auto level = levels(config, image->image_number);
        EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, {level[0], level[1], level[2]}, 3));
        EXPECT_EQ(image->color_byte_count, image->width * image->height * 6);
        EXPECT_TRUE(control->FreeColorImage(image));
    }
}

TEST_F(Colour_road, EightBitOutputGoesThroughTheOutputCurveOnlyAndKeepsItsBuffer)
{
    const kx_sim_legacy_camera_config config = colour_config("CR5", 2);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    // One pool image: every frame comes in the same record.
    control->GetCameraState()->image_buffer_count = 1;
    linear_identity(control);
    OruColorImage* wide = take(control, full_road);
    ASSERT_NE(wide, nullptr);
    const std::uint16_t* buffer = wide->color_buffer;
    const std::uint32_t capacity = wide->color_buffer_capacity;
    EXPECT_TRUE(control->FreeColorImage(wide));

    // sRGB as three bytes, with an output table that would blank 16-bit
    // triples: packed bytes are not looked up in it.
    EXPECT_TRUE(control->ClearColorTransform());
    EXPECT_TRUE(control->ConcatenateColorTransform(8, 0));
    EXPECT_TRUE(control->ConcatenateColorTransform(2, 0));
    const std::vector<std::uint32_t> blank(3u << 14, 0);
    EXPECT_TRUE(control->SetOutputNonLinearizationLut(blank.data(), 3, 14));
    EXPECT_TRUE(control->CommitColorPipeline());
    const auto srgb = oru::build_srgb_table(14);
    for (int round = 0; round < 2; ++round) {
        OruColorImage* narrow = take(control, full_road);
        ASSERT_NE(narrow, nullptr);
        const auto level = levels(config, narrow->image_number);
        EXPECT_TRUE(every_pixel_is<std::uint8_t>(
            narrow, {(*srgb)[level[0]] >> 6, (*srgb)[level[1]] >> 6, (*srgb)[level[2]] >> 6}, 3));
        EXPECT_EQ(narrow->color_byte_count, narrow->width * narrow->height * 3);
        ASSERT_EQ(narrow, wide);
        EXPECT_EQ(narrow->color_buffer, buffer) << "the colour buffer was made again";
        EXPECT_EQ(narrow->color_buffer_capacity, capacity);
        EXPECT_TRUE(control->FreeColorImage(narrow));
    }
}

TEST_F(Colour_road, ModeZeroDemosaicsOnly)
{
    const kx_sim_legacy_camera_config config = colour_config("CR6", 3);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    // A transform that would zero everything, had it run.
    EXPECT_TRUE(control->ClearColorTransform());
    EXPECT_TRUE(control->ConcatenateColorTransform(1, 0));
    EXPECT_TRUE(control->CommitColorPipeline());
    OruColorImage* image = take(control, demosaic_only);
    ASSERT_NE(image, nullptr);
    const auto level = levels(config, image->image_number);
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, {level[0], level[1], level[2]}, 3));
    EXPECT_TRUE(control->FreeColorImage(image));
}

TEST_F(Colour_road, BinnedOnTheCameraTheColourStepsAreSkipped)
{
    const kx_sim_legacy_camera_config config = colour_config("CR7", 1);
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);
    set_register(camera, oru::H_BIN, 2);
    Captured_log log;
    OruColorImage* image = take(control, full_road);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(control->GetLastError(), 19u);
    EXPECT_TRUE(log.has(kx::log_trace, "The color pipeline has been deactivated because xbin > 1 and/or ybin > 1 with a "
                                       "single sensor camera!"));
    EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config))) << "the raw mosaic stays";
    EXPECT_TRUE(control->FreeColorImage(image));
}

// The scratchpad callback runs its own pipeline (here one that swaps red and
// blue); the camera pipeline then starts again from a fresh demosaic.
struct Scratch_pad {
    OruCameraInternal* camera;
    bool ran = false;
    std::array<std::uint16_t, 3> first_pixel{};

    static void callback(OruColorImage* image, void* context)
    {
        auto* pad = static_cast<Scratch_pad*>(context);
        pad->ran = pad->camera->ScratchPadPostProcessImage(image);
        std::copy_n(image->color_buffer, 3, pad->first_pixel.begin());
    }
};

TEST_F(Colour_road, TheScratchpadPipelineRunsFirstAndTheCameraPipelineOnAFreshDemosaic)
{
    const kx_sim_legacy_camera_config config = colour_config("CR8", 4);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    linear_identity(control);
    const double swap[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    EXPECT_TRUE(control->ScratchPadConcatenateColorTransform(swap));
    EXPECT_TRUE(control->ScratchPadConcatenateColorTransform(1, 0));
    EXPECT_TRUE(control->ScratchPadCommitColorPipeline());
    Scratch_pad pad{control};
    const auto closing = close_cameras_first();
    EXPECT_TRUE(control->SetScratchPadCallback(&Scratch_pad::callback, &pad));

    OruColorImage* image = take(control, full_road);
    ASSERT_NE(image, nullptr);
    const auto level = levels(config, image->image_number);
    EXPECT_TRUE(pad.ran);
    EXPECT_EQ(pad.first_pixel, (std::array<std::uint16_t, 3>{level[2], level[1], level[0]}));
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, {level[0], level[1], level[2]}, 3));
    EXPECT_TRUE(control->FreeColorImage(image));
}

}  // namespace
