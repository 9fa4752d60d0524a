// The colour road end to end on a simulated colour camera whose mosaic holds
// one level per colour: every demosaiced pixel is that level, and each output
// format, table and the scratchpad pipeline are seen in the colour buffer.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "legacy_sdk/colour/output_table.h"
#include "platform/cpu_features.h"
#include "sdk_front/oru_sdk_impl.h"
#include "tests/legacy_sdk/acquisition/colour_levels.h"

namespace {

// The simulated camera's depth, and the depth of the tables the tests set.
constexpr std::int32_t table_bits = 14;
constexpr std::uint32_t table_max = (1u << table_bits) - 1;

// A lookup table of three channels: each channel inverted and moved by 100 x
// the channel, with high bits in every entry that the road must ignore.
std::vector<std::uint32_t> inverting_table()
{
    std::vector<std::uint32_t> table(3u << table_bits);
    for (std::uint32_t value = 0; value <= table_max; ++value)
        for (std::uint32_t channel = 0; channel < 3; ++channel)
            table[value * 3 + channel] = 0x5A0000u | ((table_max - value + 100 * channel) & table_max);
    return table;
}

// What a pixel becomes through a table (or stays without one).
Levels through(const std::vector<std::uint32_t>* table, const Levels& pixel)
{
    if (table == nullptr) return pixel;
    Levels looked_up{};
    for (std::uint32_t channel = 0; channel < 3; ++channel)
        looked_up[channel] = (*table)[pixel[channel] * 3 + channel] & 0xFFFFu;
    return looked_up;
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

    // The next pending image through the whole road, waiting for the camera to
    // deliver one; null when none came within callback_wait.
    OruColorImage* next_image(oru::OruCameraControl* control)
    {
        for (;;) {
            const int pending = heard_.pending();
            if (OruColorImage* image = control->GetPendingColorImage(full_road)) return image;
            if (!heard_.wait_pending(pending + 1)) return nullptr;
        }
    }

    // The first camera of a new SDK object, opened and listened to.
    oru::OruCameraControl* open_through_sdk(OruSDK*& sdk)
    {
        sdk = oru::OruSDKImpl::CreateOruSDK();
        if (sdk == nullptr || !sdk->Open() || sdk->GetNumberOfCameras() < 1) return nullptr;
        OruCamera* camera = sdk->GetCamera(0);
        if (camera == nullptr || !camera->Open()) return nullptr;
        auto* control = static_cast<oru::OruCameraControl*>(static_cast<OruCameraInternal*>(camera));
        listen(control);
        return control;
    }

    oru::OruCameraControl* open_colour(const kx_sim_legacy_camera_config& config)
    {
        oru::OruCameraControl* control = open_only(config);
        if (control != nullptr) listen(control);
        return control;
    }
};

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

// The colour steps skipped while binning leave no colour output, even in a
// pool record whose last image had some: after an unbinned run of half the
// lines, the 2 x 2 binned images are as large and reuse the record.
TEST_F(Colour_road, AnImageWhoseColourStepsWereSkippedCarriesNoColourOutput)
{
    const kx_sim_legacy_camera_config config = colour_config("CR18", 1);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    control->GetCameraState()->image_buffer_count = 1;
    linear_identity(control);
    const auto half = static_cast<std::uint32_t>(config.sensor_height / 2);
    ASSERT_TRUE(control->SetParameterU32(ORU_PARAM_YPIXELS, half));
    OruColorImage* unbinned = take(control, full_road);
    ASSERT_NE(unbinned, nullptr);
    EXPECT_EQ(unbinned->color_byte_count, unbinned->width * unbinned->height * 6);
    EXPECT_TRUE(control->FreeColorImage(unbinned));

    ASSERT_TRUE(control->SetParameterU32(ORU_PARAM_YPIXELS, static_cast<std::uint32_t>(config.sensor_height)));
    ASSERT_TRUE(control->SetParameterU32(ORU_PARAM_XBIN, 2));
    ASSERT_TRUE(control->SetParameterU32(ORU_PARAM_YBIN, 2));
    OruColorImage* binned = take(control, full_road);
    ASSERT_EQ(binned, unbinned) << "the pool was rebuilt";
    EXPECT_EQ(control->GetLastError(), 19u);
    EXPECT_EQ(binned->color_byte_count, 0u);
    EXPECT_TRUE(control->FreeColorImage(binned));
}

// A phase the SDK does not know makes the demosaic refuse. On either road the
// image then comes with no colour output (a colour byte count of 0) after one
// logged failure: neither the scratchpad callback, given demosaiced images
// only, nor the pipeline runs on samples the demosaic never wrote.
TEST_F(Colour_road, AFailedDemosaicLeavesNoColourOutput)
{
    const kx_sim_legacy_camera_config config = colour_config("CR16", 2);
    kx_sim_legacy_camera* camera = add_camera(config);
    set_register(camera, oru::CFA_PHASE, 5);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);
    linear_identity(control);
    bool scratch_pad_called = false;
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetScratchPadCallback(
        [](OruColorImage*, void* context) { *static_cast<bool*>(context) = true; }, &scratch_pad_called));
    for (const std::uint32_t mode : {full_road, demosaic_only}) {
        SCOPED_TRACE(mode);
        const Captured_log log;
        OruColorImage* image = take(control, mode);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->color_byte_count, 0u);
        EXPECT_EQ(log.with_text("Failed to demosaic the color image!").size(), 1u);
        EXPECT_TRUE(control->FreeColorImage(image));
    }
    EXPECT_FALSE(scratch_pad_called);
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

// Linear 16-bit output from both pipelines, the given one through an input table first.
void linear_with_input_table(OruCameraInternal* camera, const Pipeline_slots& pipeline,
                             const std::vector<std::uint32_t>& table)
{
    linear_identity(camera);
    linear_identity(camera, scratch_pad_pipeline);
    EXPECT_TRUE((camera->*pipeline.set_input_table)(table.data(), 3, table_bits));
    EXPECT_TRUE((camera->*pipeline.commit)());
}

// Runs the scratchpad pipeline on every image and checks its whole output:
// the image's levels through the scratchpad's input table (when it has one).
// then() runs next in the callback. Thread-safe.
struct Scratch_pad_check {
    OruCameraInternal* camera;
    const kx_sim_legacy_camera_config* config;
    const std::vector<std::uint32_t>* table;
    std::function<void()> then = [] {};
    std::mutex mutex{};
    int runs = 0;
    std::vector<std::string> faults{};

    static void callback(OruColorImage* image, void* context)
    {
        auto* pad = static_cast<Scratch_pad_check*>(context);
        testing::AssertionResult shown = testing::AssertionFailure() << "ScratchPadPostProcessImage failed";
        if (pad->camera->ScratchPadPostProcessImage(image))
            shown = every_pixel_is<std::uint16_t>(
                image, through(pad->table, widened(levels(*pad->config, image->image_number))), 3);
        {
            std::lock_guard lock(pad->mutex);
            ++pad->runs;
            if (!shown) pad->faults.push_back(shown.message());
        }
        pad->then();
    }
    std::vector<std::string> checked_faults(int expected_runs)
    {
        std::lock_guard lock(mutex);
        if (runs != expected_runs) faults.push_back("the scratchpad ran " + std::to_string(runs) + " times");
        return faults;
    }
};

// The input linearisation step of either pipeline: every sample of the
// freshly demosaiced image is looked up in the pipeline's table; the camera
// pipeline starts again from the demosaic after the scratchpad's.
struct Input_table_case {
    const char* name;
    const Pipeline_slots* pipeline;
};

std::ostream& operator<<(std::ostream& out, const Input_table_case& row) { return out << row.name; }

class Colour_road_input_table : public Colour_road, public testing::WithParamInterface<Input_table_case> {};

TEST_P(Colour_road_input_table, EverySampleIsLookedUpInItsPipelinesTable)
{
    const Pipeline_slots& pipeline = *GetParam().pipeline;
    const kx_sim_legacy_camera_config config = colour_config("CR9", 2);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    const std::vector<std::uint32_t> table = inverting_table();
    linear_with_input_table(control, pipeline, table);
    const bool in_scratch_pad = &pipeline == &scratch_pad_pipeline;
    Scratch_pad_check pad{control, &config, in_scratch_pad ? &table : nullptr};
    const auto closing = close_cameras_first();
    EXPECT_TRUE(control->SetScratchPadCallback(&Scratch_pad_check::callback, &pad));

    OruColorImage* image = take(control, full_road);
    ASSERT_NE(image, nullptr);
    const Levels level = widened(levels(config, image->image_number));
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, through(in_scratch_pad ? nullptr : &table, level), 3));
    EXPECT_EQ(pad.checked_faults(1), std::vector<std::string>{});
    EXPECT_TRUE(control->FreeColorImage(image));
}

INSTANTIATE_TEST_SUITE_P(Pipelines, Colour_road_input_table,
                         testing::Values(Input_table_case{"CameraPipeline", &camera_pipeline},
                                         Input_table_case{"ScratchpadPipeline", &scratch_pad_pipeline}),
                         [](const testing::TestParamInfo<Input_table_case>& info) {
                             return std::string(info.param.name);
                         });

// The road applies three-channel tables only; a table of any other channel
// count is refused by each setter, one whose size cannot be allocated too, and
// the table in force stays.
TEST_F(Colour_road, LookupTablesOfAChannelCountTheRoadCannotApplyAreRefused)
{
    const kx_sim_legacy_camera_config config = colour_config("CR10", 3);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    linear_identity(control);
    struct Row {
        std::uint32_t channels;
        bool taken;
    };
    const Row rows[] = {{3, true}, {0, false}, {1, false}, {2, false}, {4, false}, {0x80000000u, false},
                        {0xFFFFFFFFu, false}};
    // The three-channel table, and room for every count a setter may read.
    std::vector<std::uint32_t> values = inverting_table();
    values.resize(4u << table_bits, 7);
    for (const Pipeline_slots* pipeline : {&camera_pipeline, &scratch_pad_pipeline})
        for (const Pipeline_slots::Table_setter setter : {pipeline->set_input_table, pipeline->set_output_table})
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message() << row.channels << " channels");
                EXPECT_EQ((control->*setter)(values.data(), row.channels, table_bits), row.taken);
            }
    EXPECT_TRUE(control->CommitColorPipeline());

    Captured_log log;
    OruColorImage* image = take(control, full_road);
    ASSERT_NE(image, nullptr);
    values.resize(3u << table_bits);
    const Levels level = widened(levels(config, image->image_number));
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, through(&values, through(&values, level)), 3));
    EXPECT_TRUE(log.with_text("Color input linearization step failed!").empty());
    EXPECT_TRUE(control->FreeColorImage(image));
}

// Where the camera pipeline starts again from a fresh demosaic must be told
// by the image, not the camera: one thread's image waits in its scratchpad
// callback, past ScratchPadPostProcessImage, while another thread takes a whole
// image through the scratchpad; each must come out of the camera pipeline as
// the demosaic left it.
TEST_F(Colour_road, ImagesTakenOnTwoThreadsEachLeaveTheScratchpadForAFreshDemosaic)
{
    const kx_sim_legacy_camera_config config = colour_config("CR11", 1);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    // The table rewrites the samples the scratchpad reads, on either demosaic road.
    const std::vector<std::uint32_t> table = inverting_table();
    linear_with_input_table(control, scratch_pad_pipeline, table);

    constexpr int rounds = 20;
    std::mutex mutex;
    std::condition_variable changed;
    int waiting_rounds = 0;  // rounds whose first image waits in its callback
    int other_rounds = 0;    // rounds whose second image was taken (or given up)
    const std::thread::id first_thread = std::this_thread::get_id();
    Scratch_pad_check pad{control, &config, &table};
    pad.then = [&] {
        if (std::this_thread::get_id() != first_thread) return;
        std::unique_lock lock(mutex);
        const int round = ++waiting_rounds;
        changed.notify_all();
        changed.wait_for(lock, callback_wait, [&] { return other_rounds >= round; });
    };
    Checked_images checked;
    const auto check_and_free = [&](OruColorImage* image) {
        if (image == nullptr) {
            checked.add(testing::AssertionFailure() << "no image");
            return;
        }
        checked.add(every_pixel_is<std::uint16_t>(image, widened(levels(config, image->image_number)), 3));
        control->FreeColorImage(image);
    };
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetScratchPadCallback(&Scratch_pad_check::callback, &pad));
    ASSERT_TRUE(control->Start());

    std::thread other([&] {
        for (int round = 1; round <= rounds; ++round) {
            bool first_waits = false;
            {
                std::unique_lock lock(mutex);
                first_waits = changed.wait_for(lock, callback_wait, [&] { return waiting_rounds >= round; });
            }
            if (first_waits) check_and_free(next_image(control));
            {
                std::lock_guard lock(mutex);
                other_rounds = round;
            }
            changed.notify_all();
        }
    });
    for (int round = 0; round < rounds; ++round) check_and_free(next_image(control));
    other.join();
    EXPECT_TRUE(control->Stop());
    EXPECT_EQ(checked.checked(), 2 * rounds);
    const std::vector<std::string> faults = checked.faults();
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << checked.checked() << " images wrong; first: "
                                << faults.front();
    EXPECT_EQ(pad.checked_faults(2 * rounds), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Scratchpad callbacks that do what the thread contract allows, and what a
// careless program does.

// ScratchPadPostProcessImage on an image it cannot process: one taken with
// demosaic only and held by the program has no planes on the vector road and
// no scratchpad take on either road. The call answers false and leaves that
// image as it is; the callback's own image goes through both pipelines right.
TEST_F(Colour_road, TheScratchpadRefusesADemosaicOnlyImageAndEveryImageStaysRight)
{
    const kx_sim_legacy_camera_config config = colour_config("CR12", 3);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    const std::vector<std::uint32_t> table = inverting_table();
    linear_with_input_table(control, scratch_pad_pipeline, table);
    // The first image of a new pool: it has never been through the whole road.
    OruColorImage* held = take(control, demosaic_only);
    ASSERT_NE(held, nullptr);
    const Levels held_level = widened(levels(config, held->image_number));
    const platform::Cpu_features& cpu = platform::cpu_features();
    const bool vector_road = cpu.avx2 && cpu.fma;
    if (vector_road) {
        EXPECT_EQ(held->planes.plane0, nullptr);
    }

    Scratch_pad_check pad{control, &config, &table};
    std::optional<bool> held_processed;
    pad.then = [&] { held_processed = control->ScratchPadPostProcessImage(held); };
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetScratchPadCallback(&Scratch_pad_check::callback, &pad));
    OruColorImage* image = take(control, full_road);
    ASSERT_NE(image, nullptr);
    if (vector_road) {
        EXPECT_NE(image->planes.plane0, nullptr) << "the whole road ran on the plain road";
    }
    EXPECT_EQ(held_processed, std::optional<bool>(false));
    EXPECT_EQ(pad.checked_faults(1), std::vector<std::string>{});
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, widened(levels(config, image->image_number)), 3));
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(held, held_level, 3)) << "the held image changed";
    EXPECT_TRUE(control->FreeColorImage(image));
    EXPECT_TRUE(control->FreeColorImage(held));
}

// Hands its image to another thread for ScratchPadPostProcessImage and
// returns once that call has run the scratchpad's input table or been
// refused. Used on the taking thread only, for one take; join other after it.
struct Handing_scratch_pad {
    OruCameraInternal* camera;
    std::thread other{};
    std::optional<bool> processed{};  // read once other is joined

    static void callback(OruColorImage* image, void* context)
    {
        auto* pad = static_cast<Handing_scratch_pad*>(context);
        const Captured_log log;
        pad->other = std::thread([pad, image] { pad->processed = pad->camera->ScratchPadPostProcessImage(image); });
        EXPECT_TRUE(log.wait_for_line(
            [](const std::string& line) {
                return line.starts_with("ApplyColorTransform called for pipeline:") ||
                       line.starts_with("Scratchpad post-processing refused");
            },
            callback_wait));
    }
};

// The callback's image processed on another thread: such a call may outlast
// the callback and rewrite the image under the camera pipeline, or after it
// was handed out. It is refused, and the image comes out of the camera
// pipeline from its own demosaic.
TEST_F(Colour_road, TheScratchpadRefusesItsImageOnAnotherThread)
{
    kx_sim_legacy_camera_config config = colour_config("CR15", 2);
    // Large enough that a transform on the other thread outlasts the callback.
    config.sensor_width = 1024;
    config.sensor_height = 1024;
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    const std::vector<std::uint32_t> table = inverting_table();
    linear_with_input_table(control, scratch_pad_pipeline, table);
    Handing_scratch_pad pad{control};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetScratchPadCallback(&Handing_scratch_pad::callback, &pad));
    OruColorImage* image = take(control, full_road);
    ASSERT_TRUE(pad.other.joinable());
    pad.other.join();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pad.processed, std::optional<bool>(false));
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, widened(levels(config, image->image_number)), 3));
    EXPECT_TRUE(control->FreeColorImage(image));
}

// Runs the scratchpad pipeline twice on its image, noting each answer and
// the first pixel after it. Used on the taking thread only, for one take.
struct Twice_scratch_pad {
    OruCameraInternal* camera;
    std::array<bool, 2> answers{};
    std::array<std::array<std::uint16_t, 3>, 2> first_pixel{};

    static void callback(OruColorImage* image, void* context)
    {
        auto* pad = static_cast<Twice_scratch_pad*>(context);
        for (std::size_t run = 0; run < 2; ++run) {
            pad->answers[run] = pad->camera->ScratchPadPostProcessImage(image);
            std::copy_n(image->color_buffer, 3, pad->first_pixel[run].begin());
        }
    }
};

// The second run would rewrite what the first left (halve the samples
// again): it is refused and the image stays as the first run left it.
TEST_F(Colour_road, TheScratchpadPipelineRunsOnceOnAnImage)
{
    const kx_sim_legacy_camera_config config = colour_config("CR19", 3);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    std::vector<std::uint32_t> halving(3u << table_bits);
    for (std::uint32_t entry = 0; entry < halving.size(); ++entry) halving[entry] = entry / 3 / 2;
    linear_with_input_table(control, scratch_pad_pipeline, halving);
    Twice_scratch_pad pad{control};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetScratchPadCallback(&Twice_scratch_pad::callback, &pad));

    OruColorImage* image = take(control, full_road);
    ASSERT_NE(image, nullptr);
    const auto level = levels(config, image->image_number);
    const std::array<std::uint16_t, 3> halved = {static_cast<std::uint16_t>(level[0] / 2),
                                                 static_cast<std::uint16_t>(level[1] / 2),
                                                 static_cast<std::uint16_t>(level[2] / 2)};
    EXPECT_EQ(pad.answers, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(pad.first_pixel[0], halved);
    EXPECT_EQ(pad.first_pixel[1], halved) << "the second run changed the image";
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, widened(level), 3)) << "the camera pipeline's demosaic";
    EXPECT_TRUE(control->FreeColorImage(image));
}

struct Scratch_pad_error {};

// Throws from the callback while throwing is set; used on the taking thread only.
struct Throwing_scratch_pad {
    bool throwing = true;

    static void callback(OruColorImage*, void* context)
    {
        if (static_cast<Throwing_scratch_pad*>(context)->throwing) throw Scratch_pad_error{};
    }
};

// The exception reaches the caller of the take; the image goes back to the
// pool first, so more throws than the pool has images leave it whole and the
// camera keeps delivering.
TEST_F(Colour_road, AScratchpadCallbackThatThrowsGivesItsImageBackAndImagesKeepComing)
{
    const kx_sim_legacy_camera_config config = colour_config("CR13", 1);
    oru::OruCameraControl* control = open_colour(config);
    ASSERT_NE(control, nullptr);
    linear_identity(control);
    Throwing_scratch_pad pad;
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetScratchPadCallback(&Throwing_scratch_pad::callback, &pad));
    const int throws = 2 * static_cast<int>(control->GetCameraState()->image_buffer_count);
    ASSERT_TRUE(control->Start());
    for (int thrown = 0; thrown < throws;) {
        const int pending = heard_.pending();
        try {
            // Both ways in, in turn.
            OruColorImage* image = thrown % 2 == 0 ? control->GetPendingColorImage(full_road)
                                                   : control->GetLastPendingColorImage(full_road);
            ASSERT_EQ(image, nullptr) << "an image came past a callback that threw";
            ASSERT_TRUE(heard_.wait_pending(pending + 1)) << "no image came after " << thrown << " throws";
        } catch (const Scratch_pad_error&) {
            ++thrown;
        }
    }
    pad.throwing = false;
    OruColorImage* image = next_image(control);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, widened(levels(config, image->image_number)), 3));
    EXPECT_TRUE(control->FreeColorImage(image));
    EXPECT_TRUE(control->Stop());
}

// The SDK destroyed during a take's scratchpad callback: from the callback
// itself, or from another thread while the callback runs. The camera stays
// until the take has returned, the take answers null, and the SDK opens again.
enum class Destroyer { callback, other_thread };

struct Destroy_case {
    const char* name;
    Destroyer destroyer;
    bool newest;  // GetLastPendingColorImage
};

std::ostream& operator<<(std::ostream& out, const Destroy_case& row) { return out << row.name; }

// Destroys the SDK in the first callback, or starts a thread that does and
// returns once that destroy has reached the camera. Used on the taking thread only.
struct Destroying_scratch_pad {
    OruSDK* sdk;
    Destroyer destroyer;
    const Captured_log* log;
    std::thread other{};
    bool acted = false;

    static void callback(OruColorImage*, void* context)
    {
        auto* pad = static_cast<Destroying_scratch_pad*>(context);
        if (std::exchange(pad->acted, true)) return;
        if (pad->destroyer == Destroyer::callback) {
            EXPECT_TRUE(oru::OruSDKImpl::DestroyOruSDK(pad->sdk));
            return;
        }
        pad->other = std::thread([sdk = pad->sdk] { EXPECT_TRUE(oru::OruSDKImpl::DestroyOruSDK(sdk)); });
        EXPECT_TRUE(pad->log->wait_for_text("Destroying a OruCameraControl object!", callback_wait));
    }
};

class Colour_road_destroyed_in_a_take : public Colour_road, public testing::WithParamInterface<Destroy_case> {};

TEST_P(Colour_road_destroyed_in_a_take, TheTakeAnswersNullAndTheSdkOpensAgain)
{
    const Destroy_case& row = GetParam();
    const kx_sim_legacy_camera_config config = colour_config("CR14", 2);
    add_camera(config);
    OruSDK* sdk = nullptr;
    oru::OruCameraControl* control = open_through_sdk(sdk);
    ASSERT_NE(control, nullptr);
    linear_identity(control);
    const Captured_log log;
    Destroying_scratch_pad pad{sdk, row.destroyer, &log};
    ASSERT_TRUE(control->SetScratchPadCallback(&Destroying_scratch_pad::callback, &pad));
    const int pending = heard_.pending();
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(pending + 1));
    OruColorImage* image =
        row.newest ? control->GetLastPendingColorImage(full_road) : control->GetPendingColorImage(full_road);
    if (pad.other.joinable()) pad.other.join();
    EXPECT_TRUE(pad.acted);
    EXPECT_EQ(image, nullptr);

    control = open_through_sdk(sdk);
    ASSERT_NE(control, nullptr);
    linear_identity(control);
    ASSERT_TRUE(control->Start());
    image = next_image(control);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, widened(levels(config, image->image_number)), 3));
    EXPECT_TRUE(control->FreeColorImage(image));
    EXPECT_TRUE(control->Stop());
    EXPECT_TRUE(oru::OruSDKImpl::DestroyOruSDK(sdk));
}

INSTANTIATE_TEST_SUITE_P(
    Destroyers, Colour_road_destroyed_in_a_take,
    testing::Values(Destroy_case{"FromTheCallback", Destroyer::callback, false},
                    Destroy_case{"FromTheCallbackOfTheNewest", Destroyer::callback, true},
                    Destroy_case{"FromAnotherThread", Destroyer::other_thread, false},
                    Destroy_case{"FromAnotherThreadInTheNewest", Destroyer::other_thread, true}),
    [](const testing::TestParamInfo<Destroy_case>& info) { return std::string(info.param.name); });

// An image callback destroys the SDK while a take's scratchpad callback runs,
// and that callback, once the destroy waits for its take, changes a callback
// of its camera. The change must not wait for the destroying callback, which
// waits for the take: the change returns, then the take with null.
struct Change_during_destroy {
    OruSDK* sdk;
    OruCameraInternal* camera;
    const Captured_log* log;
    std::mutex mutex{};
    std::condition_variable changed{};
    bool in_scratch_pad = false;
    bool destroyed = false;
    std::optional<bool> change_answer{};  // on the taking thread only

    // Image callback: destroys the SDK on the image the scratchpad callback triggers.
    static void image(void*, void* context)
    {
        auto* self = static_cast<Change_during_destroy*>(context);
        {
            std::lock_guard hold(self->mutex);
            if (!self->in_scratch_pad) return;
        }
        EXPECT_TRUE(oru::OruSDKImpl::DestroyOruSDK(self->sdk));
        std::lock_guard hold(self->mutex);
        self->destroyed = true;
        self->changed.notify_all();
    }

    static void scratch_pad(OruColorImage*, void* context)
    {
        auto* self = static_cast<Change_during_destroy*>(context);
        {
            std::lock_guard hold(self->mutex);
            self->in_scratch_pad = true;
        }
        EXPECT_TRUE(self->camera->SoftwareTrigger());
        EXPECT_TRUE(self->log->wait_for_text("Destroying a OruCameraControl object!", callback_wait));
        self->change_answer = self->camera->SetTextCommandCallback(nullptr, nullptr);
    }

    bool wait_destroyed()
    {
        std::unique_lock hold(mutex);
        return changed.wait_for(hold, callback_wait, [&] { return destroyed; });
    }
};

TEST_F(Colour_road, AChangeInATakeDoesNotWaitForTheCallbackDestroyingTheSdk)
{
    const kx_sim_legacy_camera_config config = colour_config("CR17", 2);
    add_camera(config);
    OruSDK* sdk = nullptr;
    oru::OruCameraControl* control = open_through_sdk(sdk);
    ASSERT_NE(control, nullptr);
    linear_identity(control);
    const Captured_log log;
    Change_during_destroy state{sdk, control, &log};
    ASSERT_TRUE(control->SetScratchPadCallback(&Change_during_destroy::scratch_pad, &state));
    ASSERT_TRUE(control->SetImageCallback(&Change_during_destroy::image, &state));
    ASSERT_EQ(control->StartTriggerAcquisition(), 1) << control->GetLastErrorName();
    ASSERT_TRUE(control->SoftwareTrigger());
    ASSERT_TRUE(heard_.wait_pending(1));
    EXPECT_EQ(control->GetPendingColorImage(full_road), nullptr);
    ASSERT_TRUE(state.wait_destroyed());
    EXPECT_EQ(state.change_answer, std::optional<bool>(true));

    control = open_through_sdk(sdk);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(oru::OruSDKImpl::DestroyOruSDK(sdk));
}

}  // namespace
