// The camera API over the whole installed stack: device manager, camera device
// module, USB transport and hot-plug monitor, with simulated cameras on the
// simulated USB bus.
#include "sim_stack.h"

#include "tests/support/log_capture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kexon_oru_logger.h"
#include "kx_camera_sdk.h"
#include "sim/camera/test_pattern.h"
#include "sim/camera_api/kx_sim_camera.h"

// Plugs a camera in, opens it, reads back what it reports and sets exposure; the model string
// comes from kx_sim_camera_default_config, since small_camera only overrides id, serial number,
// sensor size, bit depth and packing.
TEST_F(SimulatedStack, DiscoversOpensAndReadsTheCamera)
{
    Simulated_camera simulated(small_camera("E2E-ID-1", "E2E-SN-1"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    // open() retries discovery until this serial number is listed, so the camera is opened only
    // once the module has seen the plug.
    void* camera = open("E2E-SN-1");
    ASSERT_NE(camera, nullptr);
    char model[64];
    // The buffer is 64 bytes, which the expected model string fits well within.
    ASSERT_EQ(kx_camera_get_model(camera, model, sizeof model), 0);
    EXPECT_STREQ(model, "VN-SIM-4M");
    int width = 0, height = 0, port = -1;
    ASSERT_EQ(kx_camera_get_sensor_width(camera, &width), 0);
    ASSERT_EQ(kx_camera_get_sensor_height(camera, &height), 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    ASSERT_EQ(kx_camera_get_usb_port_type(camera, &port), 0);
    // small_camera leaves the configuration's bus speed at its default, which must be reported as
    // USB 3.0; the hot-plug test below sets bus_speed 2 to get a different port type.
    EXPECT_EQ(port, KX_CAMERA_USB_3_0);
    ASSERT_EQ(kx_camera_set_exposure_time(camera, 2000), 0) << kx_camera_get_last_error();
    long long exposure = 0;
    ASSERT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0);
    EXPECT_EQ(exposure, 2000);
    // The camera's own refusal comes back as a firmware error.
    EXPECT_EQ(kx_camera_set_binx(camera, 99), 1005);
    // rfind with position 0 only matches at the start, so this checks that the last error begins
    // with "error - ".
    EXPECT_EQ(std::string(kx_camera_get_last_error()).rfind("error - ", 0), 0u);
    // Discovery lists the cameras that can be opened: not this one, until it is closed.
    char serials[64] = "junk";
    // The buffer starts as "junk", so the empty string expected next proves discovery wrote into
    // it rather than leaving it alone.
    EXPECT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    EXPECT_STREQ(serials, "");
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
    // Closing frees the camera, so discovery lists its serial number again and nothing else.
    EXPECT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
    EXPECT_STREQ(serials, "E2E-SN-1");
}

// Cameras made from the default configuration, differing only in their serial
// numbers, are two cameras: discovery lists both, and each opens as itself.
TEST_F(SimulatedStack, CamerasFromTheDefaultConfigurationAreTwoCameras)
{
    // The default configuration is used unchanged apart from the serial number, so both cameras
    // share the same id and every other setting.
    kx_sim_camera_config config;
    kx_sim_camera_default_config(&config);
    std::snprintf(config.serial_number, sizeof config.serial_number, "DEFAULT-SN-A");
    Simulated_camera first(config);
    // config is reused after the first camera was created from it, so the first keeps its own copy
    // of the serial number.
    std::snprintf(config.serial_number, sizeof config.serial_number, "DEFAULT-SN-B");
    Simulated_camera second(config);
    ASSERT_TRUE(kx_sim_camera_plug(first.camera));
    ASSERT_TRUE(kx_sim_camera_plug(second.camera));
    char serials[256] = {};
    EXPECT_TRUE(eventually([&] {
        // Discovery gives no fixed order, so either order of the two serial numbers, separated by
        // one space, is accepted.
        return kx_camera_discover_available_cameras(serials, sizeof serials) == 0 &&
               (std::strcmp(serials, "DEFAULT-SN-A DEFAULT-SN-B") == 0 ||
                std::strcmp(serials, "DEFAULT-SN-B DEFAULT-SN-A") == 0);
    })) << serials;
    std::vector<void*> cameras;
    for (const char* serial_number : {"DEFAULT-SN-A", "DEFAULT-SN-B"}) {
        void* camera = nullptr;
        // Both cameras stay open together, so each opening must pick the device by its serial
        // number and not by its id.
        ASSERT_EQ(kx_camera_open_camera(serial_number, &camera), 0) << serial_number;
        cameras.push_back(camera);
        char read[64] = {};
        ASSERT_EQ(kx_camera_get_serial_number(camera, read, sizeof read), 0);
        EXPECT_STREQ(read, serial_number);
    }
    for (void* camera : cameras)
        EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

TEST_F(SimulatedStack, PackedTwelveBitFramesReachTheCallbackExactAndInOrder)
{
    // Twelve-bit packed frames must be unpacked into the 16-bit image buffer the callback is
    // given.
    Simulated_camera simulated(small_camera("E2E-ID-2", "E2E-SN-2", 12, true));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-2");
    ASSERT_NE(camera, nullptr);
    Received received;
    // Set before arming, so the first frame is already checked against the 12-bit test pattern.
    received.bit_depth = 12;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    // Twenty frames give the ordering check below enough pairs to compare.
    ASSERT_TRUE(eventually([&] { return received.count() >= 20; }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
    // Counts must rise strictly; a gap would still pass, but a repeated or reordered frame would
    // not.
    for (std::size_t i = 1; i < received.counts.size(); ++i)
        EXPECT_LT(received.counts[i - 1], received.counts[i]);
}

// The acquisition loop has trace lines for every frame: with nothing written
// and nobody listening they must not even be formatted.
TEST_F(SimulatedStack, StreamingWithNoLineWantedHandsTheLoggerNone)
{
    Simulated_camera simulated(small_camera("E2E-ID-9", "E2E-SN-9"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-9");
    ASSERT_NE(camera, nullptr);
    Received received;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    // The baseline is taken only after five frames, so logging done while opening and arming is
    // not counted.
    ASSERT_TRUE(eventually([&] { return received.count() >= 5; }));
    // oru_logger_calls counts the logger's entry calls, and SetUp set the level to -1, so no line
    // is wanted here.
    long long calls = oru_logger_calls();
    ASSERT_TRUE(eventually([&] { return received.count() >= 25; }));
    // Twenty further frames must not have reached the logger even once.
    EXPECT_EQ(oru_logger_calls(), calls);
    {
        Log_capture capture(Log_capture::Standard_error::silent);  // its hook wants every line
        std::size_t taken = received.count();
        // Five frames taken while the capture is installed are enough to see the loop's trace line
        // once a hook wants it.
        ASSERT_TRUE(eventually([&] { return received.count() >= taken + 5; }));
        EXPECT_FALSE(capture.lines_saying("Bottom of acquisition loop after callback").empty());
    }
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

TEST_F(SimulatedStack, PollingTakesFramesWhenThereAreSome)
{
    Simulated_camera simulated(small_camera("E2E-ID-3", "E2E-SN-3"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-3");
    ASSERT_NE(camera, nullptr);
    // No callback is set, so frames wait for the poll below.
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);
    unsigned short* image = nullptr;
    unsigned char* metadata = nullptr;
    int frame_count = 0, metadata_size = 0;
    // The poll returns status 0 with a null image while no frame is pending, so both must hold
    // before the wait ends.
    ASSERT_TRUE(eventually([&] {
        return kx_camera_get_pending_frame_or_null(camera, &image, &frame_count, &metadata, &metadata_size) == 0 &&
               image;
    }));
    EXPECT_GT(frame_count, 0);
    // The image starts right after the tag block in one buffer: its distance from the metadata
    // pointer equals the metadata size.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(image) - metadata, metadata_size);
    // ASSERT stops at the first wrong pixel and reports its index, rather than logging up to 3072
    // failures.
    for (std::uint64_t i = 0; i < 64 * 48; ++i)
        ASSERT_EQ(image[i], sim::test_pixel(i, static_cast<std::uint32_t>(frame_count), 16)) << i;
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

namespace {

// Records hot-plug callbacks as text lines such as "connect E2E-SN-4 1" or "disconnect E2E-SN-4";
// the mutex is needed because the callbacks arrive on another thread while the test polls has().
struct Plug_log {
    static void connected(const char* serial_number, int port_type, void* context)
    {
        auto* log = static_cast<Plug_log*>(context);
        std::lock_guard lock(log->mutex);
        // port_type is written as its number, so the expected line carries the raw value the stack
        // reports.
        log->lines.push_back(std::string("connect ") + serial_number + " " + std::to_string(port_type));
    }
    static void disconnected(const char* serial_number, void* context)
    {
        auto* log = static_cast<Plug_log*>(context);
        std::lock_guard lock(log->mutex);
        log->lines.push_back(std::string("disconnect ") + serial_number);
    }
    bool has(const std::string& line)
    {
        std::lock_guard lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Lets a test wait for a new arrival without a line left over from an earlier plug satisfying
    // it.
    void clear()
    {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(SimulatedStack, HotplugReportsArrivalWithPortTypeAndDeparture)
{
    Plug_log log;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_log::connected, &log), 0);
    ASSERT_EQ(kx_camera_set_camera_disconnect_callback(Plug_log::disconnected, &log), 0);
    auto config = small_camera("E2E-ID-4", "E2E-SN-4");
    // A bus speed of 2 must be reported to the connect callback as port type 1, as the expected
    // line below shows.
    config.bus_speed = 2;  // USB 2.0
    Simulated_camera simulated(config);
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    ASSERT_TRUE(eventually([&] { return log.has("connect E2E-SN-4 1"); }));
    // Departure is only awaited after the arrival was seen, so the two lines cannot be missed
    // through ordering.
    ASSERT_TRUE(kx_sim_camera_unplug(simulated.camera));
    ASSERT_TRUE(eventually([&] { return log.has("disconnect E2E-SN-4"); }));
}

TEST_F(SimulatedStack, UnplugWhileStreamingThenDisarmAndClose)
{
    Simulated_camera simulated(small_camera("E2E-ID-5", "E2E-SN-5"));
    // Arrivals are awaited as an application would, before it opens the camera:
    // a departure the module has not handled yet would take the path away again.
    Plug_log arrivals;
    ASSERT_EQ(kx_camera_set_camera_connect_callback(Plug_log::connected, &arrivals), 0);
    // Plugs the camera in, opens it and streams to a callback until three frames came.
    auto streaming = [&](Received& to) {
        // Cleared before each plug, so the wait below sees this plug's arrival and not the
        // previous one's.
        arrivals.clear();
        EXPECT_TRUE(kx_sim_camera_plug(simulated.camera));
        // Port type 2 is what the default bus speed reports at connect.
        EXPECT_TRUE(eventually([&] { return arrivals.has("connect E2E-SN-5 2"); }));
        void* camera = open("E2E-SN-5");
        EXPECT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &to), 0);
        EXPECT_EQ(kx_camera_arm(camera, 4), 0);
        EXPECT_TRUE(eventually([&] { return to.count() >= 3; }));
        return camera;
    };
    Received received;
    void* camera = streaming(received);
    ASSERT_TRUE(kx_sim_camera_unplug(simulated.camera));
    // Both calls run against a device that is gone; their statuses are ignored on purpose, but
    // neither may hang.
    kx_camera_disarm(camera);  // the camera is gone: only that it returns matters
    kx_camera_close_camera(camera);
    // The count is taken after the close, so any frame reaching the old callback from here on is a
    // leak from the closed opening.
    std::size_t delivered = received.count();
    // Plugged back and streaming to a new opening: the closed camera's callback gets nothing of it.
    Received next;
    // The second opening is closed here and must succeed, which shows the unplugged camera
    // released everything.
    EXPECT_EQ(kx_camera_close_camera(streaming(next)), 0);
    EXPECT_EQ(received.count(), delivered);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
}

// A callback slower than the camera: frames beyond the slots are dropped in the
// stack, the frame counts show each gap, and every frame delivered is whole.
TEST_F(SimulatedStack, SlowCallbackLosesFramesBeyondTheSlotsAndNoPixel)
{
    // At 64 by 48 pixels each frame fits in one DATA unit, so one frame fills exactly one
    // transfer.
    Simulated_camera simulated(small_camera("E2E-ID-7", "E2E-SN-7"));  // one DATA unit a frame
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-7");
    ASSERT_NE(camera, nullptr);
    // slots is the frame count passed to arm; transfers is the number of requests the module keeps
    // at the device.
    constexpr int slots = 4, transfers = 8, dropped_at_least = 3;
    struct Slow {
        Received received;
        kx_sim_camera* camera;
        bool held_back = false;
        static void deliver(void* from, unsigned short* image, int frame_count, unsigned char* metadata, int size,
                            void* context)
        {
            auto* self = static_cast<Slow*>(context);
            Received::deliver(from, image, frame_count, metadata, size, &self->received);
            // The first callback lasts until the camera has filled every slot and
            // transfer and sent more: those must be dropped.
            if (!std::exchange(self->held_back, true))
                eventually([&] { return kx_sim_camera_frames_sent(self->camera) >= 1 + slots + transfers + dropped_at_least; });
        }
    } slow{{}, simulated.camera};
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Slow::deliver, &slow), 0);
    ASSERT_EQ(kx_camera_arm(camera, slots), 0);
    // Twelve frames are three times the slots, well past the ones buffered while the first
    // callback was held.
    EXPECT_TRUE(eventually([&] { return slow.received.count() >= 3 * slots; }));
    EXPECT_EQ(kx_camera_disarm(camera), 0);

    std::lock_guard lock(slow.received.mutex);
    const std::vector<int>& counts = slow.received.counts;
    ASSERT_FALSE(counts.empty());
    // The held frame is the first one, so nothing can have been lost before it.
    EXPECT_EQ(counts.front(), 1);
    int lost = 0;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        EXPECT_GT(counts[i], counts[i - 1]) << "frame " << i;
        // Each gap adds the counts skipped; for example counts 1, 5, 6 add 3 and then 0, giving 3
        // lost.
        lost += counts[i] - counts[i - 1] - 1;
    }
    EXPECT_GE(lost, dropped_at_least);
    EXPECT_TRUE(slow.received.all_exact);
}

// What each setter sends is what the simulated camera takes, and what it answers
// reads back as the value set.
TEST_F(SimulatedStack, SettersAndGettersAgreeWithTheSimulatedCamera)
{
    auto config = small_camera("E2E-ID-6", "E2E-SN-6");
    // Each feature bit switches on a setting the simulated camera otherwise refuses, which the
    // colour, gain, black level and rate cases below rely on.
    config.features = KX_SIM_FEATURE_COLOR | KX_SIM_FEATURE_EEP | KX_SIM_FEATURE_FPS | KX_SIM_FEATURE_GAIN |
                      KX_SIM_FEATURE_BLKLVL | KX_SIM_FEATURE_POLAR_PHASE;
    Simulated_camera simulated(config);
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-6");
    ASSERT_NE(camera, nullptr);

    // Joins any number of integers with single spaces using a fold expression; the first value
    // gets no leading space.
    auto text = [](auto... values) {
        std::string out;
        ((out += (out.empty() ? "" : " ") + std::to_string(values)), ...);
        return out;
    };
    // Each case sets a value, reads it back as text and compares it; the cases run in order and
    // later ones depend on state left by earlier ones.
    struct Case {
        const char* what;
        std::function<int(void*)> set;
        std::function<int(void*, std::string&)> get;
        std::string expected;
    } cases[] = {
        {"exposure", [](void* c) { return kx_camera_set_exposure_time(c, 2500); },
         [&](void* c, std::string& v) { long long x = 0; int s = kx_camera_get_exposure_time(c, &x); v = text(x); return s; }, "2500"},
        {"name after the unlock", [](void* c) { return kx_camera_set_name(c, "bench camera"); },
         [](void* c, std::string& v) { char t[64] = {}; int s = kx_camera_get_name(c, t, sizeof t); v = t; return s; }, "bench camera"},
        {"roi", [](void* c) { return kx_camera_set_roi(c, 8, 4, 39, 27); },
         [&](void* c, std::string& v) { int a = 0, b = 0, d = 0, e = 0; int s = kx_camera_get_roi(c, &a, &b, &d, &e); v = text(a, b, d, e); return s; }, "8 4 39 27"},
        {"bin x", [](void* c) { return kx_camera_set_binx(c, 2); },
         [&](void* c, std::string& v) { int x = 0, w = 0; int s = kx_camera_get_binx(c, &x) | kx_camera_get_image_width(c, &w); v = text(x, w); return s; }, "2 16"},
        {"frames per trigger", [](void* c) { return kx_camera_set_frames_per_trigger_zero_for_unlimited(c, 5); },
         [&](void* c, std::string& v) { int x = 0; int s = kx_camera_get_frames_per_trigger_zero_for_unlimited(c, &x); v = text(x); return s; }, "5"},
        {"hardware trigger", [](void* c) { return kx_camera_set_operation_mode(c, 1); },
         [&](void* c, std::string& v) { int m = 0, p = -1; int s = kx_camera_get_operation_mode(c, &m) | kx_camera_get_trigger_polarity(c, &p); v = text(m, p); return s; }, "1 0"},
        {"active low", [](void* c) { return kx_camera_set_trigger_polarity(c, 1); },
         [&](void* c, std::string& v) { int m = 0, p = -1; int s = kx_camera_get_operation_mode(c, &m) | kx_camera_get_trigger_polarity(c, &p); v = text(m, p); return s; }, "1 1"},
        {"bulb keeps the polarity", [](void* c) { return kx_camera_set_operation_mode(c, 2); },
         [&](void* c, std::string& v) { int m = 0, p = -1; int s = kx_camera_get_operation_mode(c, &m) | kx_camera_get_trigger_polarity(c, &p); v = text(m, p); return s; }, "2 1"},
        {"data rate", [](void* c) { return kx_camera_set_data_rate(c, KX_CAMERA_DATA_RATE_FPS_30); },
         [&](void* c, std::string& v) { int x = 0; int s = kx_camera_get_data_rate(c, &x); v = text(x); return s; }, "2"},
        {"led off", [](void* c) { return kx_camera_set_is_led_on(c, 0); },
         [&](void* c, std::string& v) { int x = -1; int s = kx_camera_get_is_led_on(c, &x); v = text(x); return s; }, "0"},
        {"eep in bulb mode", [](void* c) { return kx_camera_set_is_eep_enabled(c, 1); },
         [&](void* c, std::string& v) { int x = -1; int s = kx_camera_get_eep_status(c, &x); v = text(x); return s; }, "3"},
        {"hot pixels", [](void* c) { return kx_camera_set_is_hot_pixel_correction_enabled(c, 1); },
         [&](void* c, std::string& v) { int x = -1; int s = kx_camera_get_is_hot_pixel_correction_enabled(c, &x); v = text(x); return s; }, "1"},
        {"threshold", [](void* c) { return kx_camera_set_hot_pixel_correction_threshold(c, 250); },
         [&](void* c, std::string& v) { int x = 0; int s = kx_camera_get_hot_pixel_correction_threshold(c, &x); v = text(x); return s; }, "250"},
        {"gain", [](void* c) { return kx_camera_set_gain(c, 12); },
         [&](void* c, std::string& v) { int x = 0; int s = kx_camera_get_gain(c, &x); v = text(x); return s; }, "12"},
        {"black level", [](void* c) { return kx_camera_set_black_level(c, 50); },
         [&](void* c, std::string& v) { int x = 0; int s = kx_camera_get_black_level(c, &x); v = text(x); return s; }, "50"},
    };
    // Worked example of that order: "active low" still expects mode 1 from "hardware trigger",
    // "bulb keeps the polarity" expects polarity 1 from "active low", and the bin x width of 16 is
    // the ROI's 32 columns (8 to 39) halved.
    for (const auto& c : cases) {
        EXPECT_EQ(c.set(camera), 0) << c.what << ": " << kx_camera_get_last_error();
        std::string value;
        // Getters that read two values join their statuses with bitwise or, so any nonzero status
        // fails the case.
        EXPECT_EQ(c.get(camera, value), 0) << c.what << ": " << kx_camera_get_last_error();
        EXPECT_EQ(value, c.expected) << c.what;
    }

    int range[8] = {};
    // The eight outputs follow the order given in the comment below; for a 64 by 48 sensor the
    // last column is 63 and the last row 47.
    ASSERT_EQ(kx_camera_get_roi_range(camera, &range[0], &range[1], &range[2], &range[3], &range[4], &range[5],
                                      &range[6], &range[7]), 0);
    // Smallest lower-right corner (4 x 1 pixels), largest upper-left corner, last column and row.
    EXPECT_EQ(text(range[0], range[1], range[2], range[3], range[4], range[5], range[6], range[7]),
              "0 0 3 0 60 47 63 47");
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

TEST_F(SimulatedStack, ColourFactsOfTheSimulatedCameraReadBackExactly)
{
    auto config = small_camera("E2E-ID-7", "E2E-SN-7");
    // Without these feature bits the colour and polarisation facts below are not offered by the
    // simulated camera.
    config.features = KX_SIM_FEATURE_COLOR | KX_SIM_FEATURE_POLAR_PHASE;
    // Each string must come back as the matching enumeration value: "bayer" as BAYER, "135" as
    // POLAR_135 and "green_left_of_red" as GREEN_LEFT_OF_RED.
    std::snprintf(config.color, sizeof config.color, "%s", "bayer");
    std::snprintf(config.polar_phase, sizeof config.polar_phase, "%s", "135");
    std::snprintf(config.color_filter_phase, sizeof config.color_filter_phase, "%s", "green_left_of_red");
    std::snprintf(config.output_color_space, sizeof config.output_color_space, "%s", "sRGB linear");
    // Compared with exact float equality below, so values such as -0.4 and 1.5e-3 must come back
    // bit for bit, not merely close.
    const float matrix[9] = {1.6015625f, -0.4f, -0.2015625f, -0.25f, 1.5f, -0.25f, 0.0f, -0.5f, 1.5e-3f};
    std::copy(std::begin(matrix), std::end(matrix), config.color_correction_matrix);
    Simulated_camera simulated(config);
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-7");
    ASSERT_NE(camera, nullptr);

    int sensor_type = -1, polar_phase = -1, filter_phase = -1;
    EXPECT_EQ(kx_camera_get_camera_sensor_type(camera, &sensor_type), 0);
    EXPECT_EQ(sensor_type, KX_CAMERA_SENSOR_BAYER);
    EXPECT_EQ(kx_camera_get_polar_phase(camera, &polar_phase), 0);
    EXPECT_EQ(polar_phase, KX_CAMERA_POLAR_135);
    EXPECT_EQ(kx_camera_get_color_filter_array_phase(camera, &filter_phase), 0);
    EXPECT_EQ(filter_phase, KX_CAMERA_CFA_GREEN_LEFT_OF_RED);
    // The buffer has the API's matrix size; only the first nine entries are compared against what
    // was configured.
    float read[KX_CAMERA_MATRIX_SIZE] = {};
    EXPECT_EQ(kx_camera_get_color_correction_matrix(camera, read), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(read[i], matrix[i]) << i;
    char space[KX_CAMERA_COLOR_SPACE_SIZE] = {};
    EXPECT_EQ(kx_camera_get_camera_color_correction_matrix_output_color_space(camera, space), 0);
    // The output colour space string must come back unchanged, space included.
    EXPECT_STREQ(space, "sRGB linear");
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}
