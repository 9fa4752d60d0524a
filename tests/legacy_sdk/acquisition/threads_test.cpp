// One camera used from several threads at once, as an application does: the
// SDK closed from inside each kind of callback, images taken on two threads,
// text and register exchanges crossing on the link, and the averaging count
// and restarts changed while images flow. Threads are lined up with barriers
// and condition variables; ThreadSanitizer and AddressSanitizer runs of this
// file catch what a plain run cannot see.
#include <atomic>
#include <string>
#include <thread>

#include "sdk_front/oru_sdk_impl.h"
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"
#include "tests/support/barrier.h"

namespace {

// ---------------------------------------------------------------------------
// The SDK closed from inside a callback.

enum class Callback_kind { notification, image, control_inside_start };
enum class Close_kind { close, destroy };

struct Close_case {
    const char* name;
    Callback_kind callback;
    Close_kind close;
};

std::ostream& operator<<(std::ostream& out, const Close_case& row) { return out << row.name; }

// Closes the SDK the first time its callback runs, and tells the test.
struct Sdk_closer {
    OruSDK* sdk;
    Close_kind close;
    std::atomic<bool> acted{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> closed;

    void run()
    {
        if (acted.exchange(true)) return;
        const bool result =
            close == Close_kind::close ? sdk->Close() : oru::OruSDKImpl::DestroyOruSDK(sdk);
        {
            std::lock_guard lock(mutex);
            closed = result;
        }
        changed.notify_all();
    }
    std::optional<bool> wait()
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, callback_wait, [&] { return closed.has_value(); });
        return closed;
    }
    static void notification(std::int32_t, void* context) { static_cast<Sdk_closer*>(context)->run(); }
    static void image(void*, void* context) { static_cast<Sdk_closer*>(context)->run(); }
    static void control(std::int32_t code, void* context)
    {
        if (code == 0) static_cast<Sdk_closer*>(context)->run();  // acquisition started
    }
};

class Sdk_closed_from_callback : public Acquisition_fixture, public testing::WithParamInterface<Close_case> {
protected:
    // The first camera of an opened SDK, opened.
    static OruCamera* first_camera(OruSDK* sdk)
    {
        if (!sdk->Open() || sdk->GetNumberOfCameras() < 1) return nullptr;
        OruCamera* camera = sdk->GetCamera(0);
        return camera != nullptr && camera->Open() ? camera : nullptr;
    }
};

TEST_P(Sdk_closed_from_callback, TheCloseCompletesAndTheSdkOpensAgain)
{
    const Close_case& row = GetParam();
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "TC1");
    add_camera(config);
    OruSDK* sdk = oru::OruSDKImpl::CreateOruSDK();
    ASSERT_NE(sdk, nullptr);
    OruCamera* camera = first_camera(sdk);
    ASSERT_NE(camera, nullptr);

    Sdk_closer closer{sdk, row.close, {false}, {}, {}, {}};
    switch (row.callback) {
    case Callback_kind::notification:
        ASSERT_TRUE(camera->SetImageNotificationCallback(&Sdk_closer::notification, &closer));
        break;
    case Callback_kind::image:
        ASSERT_TRUE(camera->SetImageCallback(&Sdk_closer::image, &closer));
        break;
    case Callback_kind::control_inside_start:
        ASSERT_TRUE(camera->SetCameraControlCallback(&Sdk_closer::control, &closer));
        break;
    }
    camera->Start();  // the camera may be gone when it returns
    ASSERT_EQ(closer.wait(), std::optional<bool>(true));

    // The SDK is whole again: its camera opens and takes images.
    if (row.close == Close_kind::destroy) sdk = oru::OruSDKImpl::CreateOruSDK();
    camera = first_camera(sdk);
    ASSERT_NE(camera, nullptr);
    Heard_callbacks heard;
    ASSERT_TRUE(camera->SetImageNotificationCallback(&Heard_callbacks::notification, &heard));
    ASSERT_TRUE(camera->Start());
    ASSERT_TRUE(heard.wait_pending(1));
    OruImage* image = camera->GetPendingImage();
    EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config)));
    EXPECT_TRUE(camera->FreeImage(image));
    EXPECT_TRUE(camera->Stop());
    EXPECT_TRUE(oru::OruSDKImpl::DestroyOruSDK(sdk));
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, Sdk_closed_from_callback,
    testing::Values(Close_case{"NotificationCloses", Callback_kind::notification, Close_kind::close},
                    Close_case{"NotificationDestroys", Callback_kind::notification, Close_kind::destroy},
                    Close_case{"ImageCallbackCloses", Callback_kind::image, Close_kind::close},
                    Close_case{"ImageCallbackDestroys", Callback_kind::image, Close_kind::destroy},
                    Close_case{"ControlCallbackInStartCloses", Callback_kind::control_inside_start, Close_kind::close},
                    Close_case{"ControlCallbackInStartDestroys", Callback_kind::control_inside_start,
                               Close_kind::destroy}),
    [](const testing::TestParamInfo<Close_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Images taken on two threads at once.

struct Taps_case {
    const char* name;
    int interface_type;
    int taps;
};

std::ostream& operator<<(std::ostream& out, const Taps_case& row) { return out << row.name; }

constexpr int images_to_check = 300;

// Takes an image, checks it against the pattern and gives it back.
struct Taker {
    oru::OruCameraControl* control;
    const kx_sim_legacy_camera_config* config;
    Checked_images* checked;

    bool take_one() const
    {
        OruImage* image = control->GetPendingImage();
        if (image == nullptr) return false;
        checked->add(shows_pattern(image, *config, whole_sensor(*config)));
        control->FreeImage(image);
        return true;
    }
};

// The notification callback leaves every other image pending; at the next
// event it meets a poller at a barrier and both take an image, so the two
// post-process at once.
struct Racing_takers {
    explicit Racing_takers(const Taker& taker) : taker(taker) {}

    Taker taker;
    Barrier meet{2};
    std::atomic<int> events{0};

    static void notification(std::int32_t code, void* context)
    {
        auto* takers = static_cast<Racing_takers*>(context);
        if (code != 0 || ++takers->events % 2 != 0) return;
        takers->meet.arrive_and_wait();
        takers->taker.take_one();
    }
};

class Images_on_two_threads : public Acquisition_fixture, public testing::WithParamInterface<Taps_case> {};

TEST_P(Images_on_two_threads, NoImageShowsPixelsOfAnother)
{
    const Taps_case& row = GetParam();
    kx_sim_legacy_camera_config config = small_config(row.interface_type, "TI1", row.taps);
    // Large enough that the two threads' post-processing overlaps.
    config.sensor_width = 512;
    config.sensor_height = 256;
    config.frame_rate = 1000;
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    Checked_images checked;
    Racing_takers takers(Taker{control, &config, &checked});
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetImageNotificationCallback(&Racing_takers::notification, &takers));

    std::atomic<bool> done{false};
    std::atomic<int> polled{0};
    std::thread poller([&] {
        while (!done) {
            takers.meet.arrive_and_wait();
            if (takers.taker.take_one()) ++polled;
        }
        // The callback goes on alone.
        takers.meet.arrive_and_drop();
    });
    const bool started = control->Start();
    const bool enough = started && checked.wait_checked(images_to_check);
    done = true;
    if (!started) takers.meet.arrive_and_wait();  // lets the poller out in the callback's place
    poller.join();
    EXPECT_TRUE(control->Stop());
    ASSERT_TRUE(started) << control->GetLastErrorName();
    ASSERT_TRUE(enough) << checked.checked() << " images checked";
    const std::vector<std::string> faults = checked.faults();
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << checked.checked() << " images wrong; first: "
                                << faults.front();
    EXPECT_GT(polled.load(), 0) << "the poller took none: the threads never raced";
}

INSTANTIATE_TEST_SUITE_P(Taps, Images_on_two_threads,
                         testing::Values(Taps_case{"OneTap", KX_SIM_LEGACY_USB, 1},
                                         Taps_case{"TwoTaps", KX_SIM_LEGACY_USB, 2},
                                         Taps_case{"FourTaps", KX_SIM_LEGACY_USB, 4},
                                         Taps_case{"FourTapsPacked", KX_SIM_LEGACY_ETHERNET, 4}),
                         [](const testing::TestParamInfo<Taps_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Exchanges of several threads on one link.

class Link_exchanges : public Acquisition_fixture {};

TEST_F(Link_exchanges, TextRegisterAndFlashExchangesOnThreeThreadsNeverCross)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "TL1", 2);
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    constexpr int rounds = 200;
    Barrier started(3);
    std::vector<std::string> text_faults, register_faults, flash_faults;

    std::thread text([&] {
        started.arrive_and_wait();
        for (int round = 0; round < rounds; ++round) {
            const char* name = control->GetCameraName();
            if (name == nullptr || std::string(name) != "camera TL1")
                text_faults.push_back(std::string("name \"") + (name != nullptr ? name : "(null)") + "\"");
            if (!control->SetTextCommand("name camera TL1\r\n")) text_faults.push_back("name command failed");
        }
    });
    std::thread flash([&] {
        started.arrive_and_wait();
        for (int round = 0; round < rounds / 4; ++round) {
            std::uint32_t rows = 0, taps = 0;
            if (!control->SelectTable(TAP_BALANCE_SELECT_20MHZ) || !control->GetTableConfig(&rows, &taps) ||
                rows != static_cast<std::uint32_t>(config.tap_table_rows) || taps != 2)
                flash_faults.push_back("table config " + std::to_string(rows) + " x " + std::to_string(taps));
        }
    });
    started.arrive_and_wait();
    for (int round = 0; round < rounds; ++round) {
        const std::uint32_t exposure = 1000 + 10 * static_cast<std::uint32_t>(round);
        if (!control->SetParameterU32(ORU_PARAM_EXPOSURE_TIME, exposure))
            register_faults.push_back("write of " + std::to_string(exposure) + " failed");
        const std::uint32_t read = control->GetParameterU32(ORU_PARAM_EXPOSURE_TIME);
        if (read != exposure)
            register_faults.push_back("wrote " + std::to_string(exposure) + ", read " + std::to_string(read));
    }
    text.join();
    flash.join();
    EXPECT_TRUE(text_faults.empty()) << text_faults.size() << " faults; first: " << text_faults.front();
    EXPECT_TRUE(register_faults.empty()) << register_faults.size() << " faults; first: " << register_faults.front();
    EXPECT_TRUE(flash_faults.empty()) << flash_faults.size() << " faults; first: " << flash_faults.front();
}

// ---------------------------------------------------------------------------
// Settings changed on one thread while another takes images.

// A poller that takes every pending image when the notification callback
// tells of one, and checks it against the window its size tells.
struct Window_taker {
    oru::OruCameraControl* control;
    const kx_sim_legacy_camera_config* config;
    std::vector<Sensor_window> windows;
    bool averaged = false;  // averaged images are checked for their size only
    Checked_images checked{};
    std::mutex mutex{};
    std::condition_variable pending{};
    int events = 0;
    bool done = false;

    static void notification(std::int32_t code, void* context)
    {
        auto* taker = static_cast<Window_taker*>(context);
        if (code != 0) return;
        {
            std::lock_guard lock(taker->mutex);
            ++taker->events;
        }
        taker->pending.notify_all();
    }

    void poll()
    {
        for (int seen = 0;;) {
            {
                std::unique_lock lock(mutex);
                pending.wait(lock, [&] { return events > seen || done; });
                if (done) return;
                seen = events;
            }
            while (OruImage* image = control->GetPendingImage()) {
                checked.add(shows_a_window(image));
                control->FreeImage(image);
            }
        }
    }
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        pending.notify_all();
    }

    testing::AssertionResult shows_a_window(const OruImage* image) const
    {
        for (const Sensor_window& window : windows)
            if (image->width == window.width && image->height == window.height)
                return averaged ? testing::AssertionSuccess() : shows_pattern(image, *config, window);
        return testing::AssertionFailure() << "image of " << image->width << " x " << image->height
                                           << " matches no window";
    }
};

class Changes_while_images_flow : public Acquisition_fixture {
protected:
    // Restarts the camera rounds times, calling change before each start,
    // while a poller takes the images.
    template <typename Change>
    void restart_while_taking(oru::OruCameraControl* control, Window_taker& taker, int rounds, Change&& change)
    {
        ASSERT_TRUE(control->SetImageNotificationCallback(&Window_taker::notification, &taker));
        std::thread poller([&] { taker.poll(); });
        const bool started = control->Start();
        for (int round = 0; started && round < rounds; ++round) {
            // Each round lets images through before the next change.
            if (!taker.checked.wait_checked(3 * (round + 1))) break;
            change(round);
            if (!control->Start()) break;
        }
        const bool enough = started && taker.checked.wait_checked(3 * (rounds + 1));
        taker.stop();
        poller.join();
        EXPECT_TRUE(control->Stop());
        ASSERT_TRUE(enough) << control->GetLastErrorName() << "; " << taker.checked.checked() << " images checked";
        const std::vector<std::string> faults = taker.checked.faults();
        EXPECT_TRUE(faults.empty()) << faults.size() << " of " << taker.checked.checked()
                                    << " images wrong; first: " << faults.front();
    }
};

// Columns only: the camera sends whole images either way, and the control
// cuts each to the window of the start it was filled under.
Sensor_window left_columns(const kx_sim_legacy_camera_config& config)
{
    return {8, 0, 32, static_cast<std::uint32_t>(config.sensor_height), 1};
}

void select_columns(kx_sim_legacy_camera* camera, const Sensor_window& window)
{
    EXPECT_EQ(kx_sim_legacy_camera_set_register(camera, oru::H_ROI_ORIGIN, window.x0), 1);
    EXPECT_EQ(kx_sim_legacy_camera_set_register(camera, oru::H_ROI_PIXELS, window.width), 1);
}

TEST_F(Changes_while_images_flow, RestartsWithAnotherRegionNeverChangeTheGeometryUnderAnImage)
{
    kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "TW1");
    config.frame_rate = 1000;
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    const Sensor_window whole = whole_sensor(config);
    const Sensor_window left = left_columns(config);
    Window_taker taker{control, &config, {whole, left}};
    const auto closing = close_cameras_first();
    restart_while_taking(control, taker, 12,
                         [&](int round) { select_columns(camera, round % 2 == 0 ? left : whole); });
}

TEST_F(Changes_while_images_flow, AnImagePendingAcrossARestartKeepsTheWindowItWasCapturedWith)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "TW3");
    kx_sim_legacy_camera* camera = add_camera(config);
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    const auto closing = close_cameras_first();
    listen(control);
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(1));
    select_columns(camera, left_columns(config));
    ASSERT_TRUE(control->Start());

    OruImage* before = control->GetPendingImage();
    EXPECT_TRUE(shows_pattern(before, config, whole_sensor(config)));
    // Counted before the image goes back: the image filled into its buffer may
    // be announced at once, and the pool may be full again after it.
    const int heard_before = heard_.pending();
    control->FreeImage(before);
    ASSERT_TRUE(heard_.wait_pending(heard_before + 1));
    OruImage* after = control->GetLastPendingImage();
    EXPECT_TRUE(shows_pattern(after, config, left_columns(config)));
    control->FreeImage(after);
    EXPECT_TRUE(control->Stop());
}

TEST_F(Changes_while_images_flow, TheAveragingCountChangesSafelyWhileImagesAreAveraged)
{
    kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "TW2");
    config.frame_rate = 1000;
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    Window_taker taker{control, &config, {whole_sensor(config)}, true};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetImageAvgFrameCount(4));
    Barrier started(2);
    // The count changes on its own thread while restarts come from this one,
    // once per image checked: each change still meets an image being averaged,
    // and the image thread is never starved of the averaging lock.
    std::thread counter([&] {
        started.arrive_and_wait();
        for (std::uint32_t count = 0;; count = (count + 1) % 6) {
            control->SetImageAvgFrameCount(count);
            if (!taker.checked.wait_checked(taker.checked.checked() + 1)) return;
        }
    });
    started.arrive_and_wait();
    restart_while_taking(control, taker, 8, [](int) {});
    taker.checked.end_waits();
    counter.join();

    // Off again: the images show the pattern as it is.
    ASSERT_TRUE(control->SetImageAvgFrameCount(1));
    EXPECT_EQ(control->GetImageAvgFrameCount(), 0u);
}

}  // namespace
