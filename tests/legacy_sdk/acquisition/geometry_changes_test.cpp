// Changes of geometry between starts, made as a program makes them: images
// keep the geometry they were captured under however many starts follow, a
// start while acquiring and a trigger re-arm take up the new geometry, the
// running mean restarts with a new view, and a bin wider than the region is
// refused. Every pixel against the simulator's pattern.
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

// Parameters set before a start; the sensor is 64 x 48.
struct Setting {
    std::uint32_t x_origin = 0;
    std::uint32_t x_pixels = 64;
    std::uint32_t y_origin = 0;
    std::uint32_t y_pixels = 48;
    std::uint32_t x_bin = 1;
    std::uint32_t y_bin = 1;
    std::optional<std::uint32_t> taps_index;  // none: as the camera has it
};

// What the images of a setting show (4 taps only with the whole height: no fold).
Sensor_window window_of(const Setting& setting)
{
    return {setting.x_origin, setting.y_origin, setting.x_pixels / setting.x_bin, setting.y_pixels / setting.y_bin,
            setting.y_bin, setting.x_bin};
}

class Geometry_changes : public Acquisition_fixture {
protected:
    // Bins first, then each origin before its size: the camera keeps the region on the sensor.
    static void apply(OruCamera* camera, const Setting& setting)
    {
        const std::pair<OruParameterId, std::uint32_t> writes[] = {
            {ORU_PARAM_XBIN, setting.x_bin},         {ORU_PARAM_YBIN, setting.y_bin},
            {ORU_PARAM_XORIGIN, setting.x_origin},   {ORU_PARAM_XPIXELS, setting.x_pixels},
            {ORU_PARAM_YORIGIN, setting.y_origin},   {ORU_PARAM_YPIXELS, setting.y_pixels}};
        for (const auto& [id, value] : writes) EXPECT_TRUE(camera->SetParameterU32(id, value)) << id;
        if (setting.taps_index) {
            EXPECT_TRUE(camera->SetParameterU32(ORU_PARAM_TAPS_INDEX, *setting.taps_index));
        }
    }

    // Takes the next image and holds it to the window and frame.
    void expect_next(OruCamera* camera, const kx_sim_legacy_camera_config& config, const Sensor_window& window,
                     std::uint32_t frame, const std::string& what)
    {
        OruImage* image = camera->GetPendingImage();
        ASSERT_NE(image, nullptr) << what;
        EXPECT_TRUE(shows_pattern(image, config, window, frame)) << what;
        EXPECT_TRUE(camera->FreeImage(image));
    }
};

enum class Begin {
    start,                  // free-running, after a stop
    start_while_acquiring,  // free-running, no stop
    triggered_start,        // after a stop
    rearm                   // StopTriggerAcquisition(true)
};

struct Start_run {
    Setting setting;
    Begin begin;
    std::uint32_t frames;
    bool left_pending;  // taken after the last run, else as soon as they came
};

struct Restart_case {
    const char* name;
    int interface_type;
    int taps;
    std::vector<Start_run> runs;
};

std::ostream& operator<<(std::ostream& out, const Restart_case& restart) { return out << restart.name; }

class Restarts : public Geometry_changes, public testing::WithParamInterface<Restart_case> {
protected:
    void begin(OruCamera* camera, Begin how, bool first)
    {
        switch (how) {
        case Begin::start:
            if (!first) {
                ASSERT_TRUE(camera->Stop());
            }
            [[fallthrough]];
        case Begin::start_while_acquiring:
            ASSERT_TRUE(camera->Start()) << camera->GetLastErrorName();
            break;
        case Begin::triggered_start:
            if (!first) {
                ASSERT_TRUE(camera->StopTriggerAcquisition(false));
            }
            ASSERT_EQ(camera->StartTriggerAcquisition(), 1) << camera->GetLastErrorName();
            break;
        case Begin::rearm:
            ASSERT_TRUE(camera->StopTriggerAcquisition(true)) << camera->GetLastErrorName();
            break;
        }
    }
};

TEST_P(Restarts, EveryImageShowsTheGeometryItWasCapturedUnder)
{
    const Restart_case& restart = GetParam();
    const kx_sim_legacy_camera_config config = small_config(restart.interface_type, "GC1", restart.taps);
    add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);

    struct Left {
        Sensor_window window;
        std::uint32_t frame;
        std::string what;
    };
    std::vector<Left> left;
    int heard = 0;
    for (std::size_t r = 0; r < restart.runs.size(); ++r) {
        const Start_run& run = restart.runs[r];
        const bool triggered = run.begin == Begin::triggered_start || run.begin == Begin::rearm;
        apply(control, run.setting);
        ASSERT_TRUE(control->SetParameterU32(ORU_PARAM_FRAME_COUNT, triggered ? 0 : run.frames));
        begin(control, run.begin, r == 0);
        ASSERT_FALSE(HasFatalFailure());
        for (std::uint32_t frame = 1; frame <= run.frames; ++frame) {
            if (triggered) {
                ASSERT_TRUE(control->SoftwareTrigger());
            }
            ASSERT_TRUE(heard_.wait_pending(++heard)) << "run " << r << " frame " << frame;
        }
        for (std::uint32_t frame = 1; frame <= run.frames; ++frame) {
            const std::string what = "run " + std::to_string(r) + " frame " + std::to_string(frame);
            if (run.left_pending)
                left.push_back({window_of(run.setting), frame, what});
            else
                expect_next(control, config, window_of(run.setting), frame, what);
        }
    }
    EXPECT_TRUE(control->Stop());
    for (const Left& image : left) expect_next(control, config, image.window, image.frame, image.what);
    EXPECT_EQ(control->GetPendingImage(), nullptr);
}

constexpr int usb = KX_SIM_LEGACY_USB;
constexpr int link = KX_SIM_LEGACY_FRAMEGRABBER;

Setting lines(std::uint32_t y_pixels)
{
    Setting setting;
    setting.y_pixels = y_pixels;
    return setting;
}

Setting columns(std::uint32_t origin, std::uint32_t pixels, std::uint32_t bin, std::uint32_t taps_index)
{
    Setting setting;
    setting.x_origin = origin;
    setting.x_pixels = pixels;
    setting.x_bin = bin;
    setting.taps_index = taps_index;
    return setting;
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, Restarts,
    testing::Values(
        // The pool keeps its shape, so images pend through every start.
        Restart_case{"PendingAcrossThreeStarts", usb, 4,
                     {{columns(0, 64, 1, 1), Begin::start, 3, true},
                      {columns(8, 48, 2, 2), Begin::start, 3, true},
                      {columns(16, 32, 4, 0), Begin::start, 2, true}}},
        Restart_case{"StartWhileAcquiringGrows", usb, 1,
                     {{lines(24), Begin::start, 2, false}, {lines(48), Begin::start_while_acquiring, 2, false}}},
        Restart_case{"StartWhileAcquiringShrinks", link, 1,
                     {{lines(48), Begin::start, 2, false}, {lines(24), Begin::start_while_acquiring, 2, false}}},
        Restart_case{"RearmGrows", link, 1,
                     {{lines(24), Begin::triggered_start, 2, false}, {lines(48), Begin::rearm, 2, false}}},
        Restart_case{"RearmShrinks", usb, 1,
                     {{lines(48), Begin::triggered_start, 2, false}, {lines(24), Begin::rearm, 2, false}}}),
    [](const testing::TestParamInfo<Restart_case>& info) { return std::string(info.param.name); });

// Averaging 4 frames of the ramp, whose samples grow by one a frame: frames
// 1 .. 4 show as 1, 1, 2, 2; the first frame of the next start shows as 2
// when the mean goes on ((2 + 3 + 4 + 1) / 4), as 1 when it starts afresh.
struct Average_case {
    const char* name;
    Setting next;
    std::uint32_t shown;
};

std::ostream& operator<<(std::ostream& out, const Average_case& average) { return out << average.name; }

class Averaging_across_starts : public Geometry_changes, public testing::WithParamInterface<Average_case> {};

TEST_P(Averaging_across_starts, TheMeanGoesOnOnlyOverOneView)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "GC2");
    add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);
    ASSERT_TRUE(control->SetImageAvgFrameCount(4));

    const Setting first = columns(0, 16, 1, 0);
    apply(control, first);
    ASSERT_TRUE(control->SetParameterU32(ORU_PARAM_FRAME_COUNT, 4));
    ASSERT_TRUE(control->Start()) << control->GetLastErrorName();
    ASSERT_TRUE(heard_.wait_pending(4));
    for (std::uint32_t shown : {1u, 1u, 2u, 2u}) expect_next(control, config, window_of(first), shown, "first start");
    ASSERT_TRUE(control->Stop());

    apply(control, GetParam().next);
    ASSERT_TRUE(control->SetParameterU32(ORU_PARAM_FRAME_COUNT, 1));
    ASSERT_TRUE(control->Start()) << control->GetLastErrorName();
    ASSERT_TRUE(heard_.wait_pending(5));
    expect_next(control, config, window_of(GetParam().next), GetParam().shown, "next start");
    EXPECT_TRUE(control->Stop());
}

INSTANTIATE_TEST_SUITE_P(Views, Averaging_across_starts,
                         testing::Values(Average_case{"MovedRegion", columns(40, 16, 1, 0), 1},
                                         Average_case{"UnchangedRegion", columns(0, 16, 1, 0), 2}),
                         [](const testing::TestParamInfo<Average_case>& info) { return std::string(info.param.name); });

// Binned to nothing: refused at the start in either direction.
TEST_F(Geometry_changes, ABinLargerThanTheRegionIsRefusedAtTheStart)
{
    struct Case {
        const char* what;
        Setting setting;
    };
    Setting wide;
    wide.x_pixels = 5;
    wide.x_bin = 8;
    Setting tall;
    tall.y_pixels = 5;
    tall.y_bin = 8;
    add_camera(small_config(KX_SIM_LEGACY_USB, "GC3"));
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    for (const Case& c : {Case{"columns", wide}, Case{"lines", tall}}) {
        apply(control, c.setting);
        EXPECT_FALSE(control->Start()) << c.what;
        EXPECT_EQ(control->GetLastError(), static_cast<std::uint32_t>(ORU_ERROR_INVALID_ROI)) << c.what;
        apply(control, Setting{});
    }
}

}  // namespace
