// The camera API over the whole installed stack: device manager, camera device
// module, USB transport and hot-plug monitor, with simulated cameras on the
// simulated USB bus.
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kexon_oru_logger.h"
#include "kx_camera_sdk.h"
#include "sim/camera/test_pattern.h"
#include "sim/camera_api/kx_sim_camera.h"

namespace {

kx_sim_camera_config small_camera(const char* id, const char* serial_number, int bit_depth = 16, bool packed = false)
{
    kx_sim_camera_config config;
    kx_sim_camera_default_config(&config);
    std::snprintf(config.id, sizeof config.id, "%s", id);
    std::snprintf(config.serial_number, sizeof config.serial_number, "%s", serial_number);
    config.sensor_width = 64;
    config.sensor_height = 48;
    config.bit_depth = bit_depth;
    config.packed_12bit = packed ? 1 : 0;
    return config;
}

// One simulated camera, unplugged and released at the end.
struct Simulated_camera {
    explicit Simulated_camera(const kx_sim_camera_config& config)
    {
        char reason[256] = {};
        camera = kx_sim_camera_create(&config, reason, sizeof reason);
        EXPECT_NE(camera, nullptr) << reason;
    }
    ~Simulated_camera() { kx_sim_camera_destroy(camera); }

    kx_sim_camera* camera = nullptr;
};

// Frames delivered to the callback, checked against the camera's test pattern.
struct Received {
    static void deliver(void*, unsigned short* image, int frame_count, unsigned char* metadata, int metadata_size,
                        void* context)
    {
        auto* self = static_cast<Received*>(context);
        bool exact = image && metadata && reinterpret_cast<unsigned char*>(image) - metadata == metadata_size;
        for (std::uint64_t i = 0; exact && i < self->pixels; ++i)
            exact = image[i] == sim::test_pixel(i, static_cast<std::uint32_t>(frame_count), self->bit_depth);
        std::lock_guard lock(self->mutex);
        self->counts.push_back(frame_count);
        self->all_exact = self->all_exact && exact;
    }

    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return counts.size();
    }

    std::uint64_t pixels = 64 * 48;
    int bit_depth = 16;
    std::mutex mutex;
    std::vector<int> counts;
    bool all_exact = true;
};

class SimulatedStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        oru_logger_set_level(-1);  // the faults below log errors on purpose
        ASSERT_EQ(kx_camera_open_sdk(), 0);
    }
    void TearDown() override
    {
        kx_camera_set_camera_connect_callback(nullptr, nullptr);
        kx_camera_set_camera_disconnect_callback(nullptr, nullptr);
        EXPECT_EQ(kx_camera_close_sdk(), 0);
        oru_logger_set_level(ORU_LOG_ERROR);
    }

    void* open(const char* serial_number)
    {
        // The module learns of a camera plugged in on the hot-plug monitor's thread.
        char serials[256] = {};
        EXPECT_TRUE(eventually([&] {
            return kx_camera_discover_available_cameras(serials, sizeof serials) == 0 &&
                   std::strstr(serials, serial_number);
        })) << serials;
        void* camera = nullptr;
        EXPECT_EQ(kx_camera_open_camera(serial_number, &camera), 0) << kx_camera_get_last_error();
        return camera;
    }
};

}  // namespace

TEST_F(SimulatedStack, DiscoversOpensAndReadsTheCamera)
{
    Simulated_camera simulated(small_camera("E2E-ID-1", "E2E-SN-1"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-1");
    ASSERT_NE(camera, nullptr);
    char model[64];
    ASSERT_EQ(kx_camera_get_model(camera, model, sizeof model), 0);
    EXPECT_STREQ(model, "VN-SIM-4M");
    int width = 0, height = 0, port = -1;
    ASSERT_EQ(kx_camera_get_sensor_width(camera, &width), 0);
    ASSERT_EQ(kx_camera_get_sensor_height(camera, &height), 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    ASSERT_EQ(kx_camera_get_usb_port_type(camera, &port), 0);
    EXPECT_EQ(port, KX_CAMERA_USB_3_0);
    ASSERT_EQ(kx_camera_set_exposure_time(camera, 2000), 0) << kx_camera_get_last_error();
    long long exposure = 0;
    ASSERT_EQ(kx_camera_get_exposure_time(camera, &exposure), 0);
    EXPECT_EQ(exposure, 2000);
    // The camera's own refusal comes back as a firmware error.
    EXPECT_EQ(kx_camera_set_binx(camera, 99), 1005);
    EXPECT_EQ(std::string(kx_camera_get_last_error()).rfind("error - ", 0), 0u);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

TEST_F(SimulatedStack, PackedTwelveBitFramesReachTheCallbackExactAndInOrder)
{
    Simulated_camera simulated(small_camera("E2E-ID-2", "E2E-SN-2", 12, true));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-2");
    ASSERT_NE(camera, nullptr);
    Received received;
    received.bit_depth = 12;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0) << kx_camera_get_last_error();
    ASSERT_TRUE(eventually([&] { return received.count() >= 20; }));
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
    for (std::size_t i = 1; i < received.counts.size(); ++i)
        EXPECT_LT(received.counts[i - 1], received.counts[i]);
}

TEST_F(SimulatedStack, PollingTakesFramesWhenThereAreSome)
{
    Simulated_camera simulated(small_camera("E2E-ID-3", "E2E-SN-3"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-3");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);
    unsigned short* image = nullptr;
    unsigned char* metadata = nullptr;
    int frame_count = 0, metadata_size = 0;
    ASSERT_TRUE(eventually([&] {
        return kx_camera_get_pending_frame_or_null(camera, &image, &frame_count, &metadata, &metadata_size) == 0 &&
               image;
    }));
    EXPECT_GT(frame_count, 0);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(image) - metadata, metadata_size);
    for (std::uint64_t i = 0; i < 64 * 48; ++i)
        ASSERT_EQ(image[i], sim::test_pixel(i, static_cast<std::uint32_t>(frame_count), 16)) << i;
    ASSERT_EQ(kx_camera_disarm(camera), 0);
    EXPECT_EQ(kx_camera_close_camera(camera), 0);
}

namespace {

struct Plug_log {
    static void connected(const char* serial_number, int port_type, void* context)
    {
        auto* log = static_cast<Plug_log*>(context);
        std::lock_guard lock(log->mutex);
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
    config.bus_speed = 2;  // USB 2.0
    Simulated_camera simulated(config);
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    ASSERT_TRUE(eventually([&] { return log.has("connect E2E-SN-4 1"); }));
    ASSERT_TRUE(kx_sim_camera_unplug(simulated.camera));
    ASSERT_TRUE(eventually([&] { return log.has("disconnect E2E-SN-4"); }));
}

TEST_F(SimulatedStack, UnplugWhileStreamingThenDisarmAndClose)
{
    Simulated_camera simulated(small_camera("E2E-ID-5", "E2E-SN-5"));
    ASSERT_TRUE(kx_sim_camera_plug(simulated.camera));
    void* camera = open("E2E-SN-5");
    ASSERT_NE(camera, nullptr);
    Received received;
    ASSERT_EQ(kx_camera_set_frame_available_callback(camera, Received::deliver, &received), 0);
    ASSERT_EQ(kx_camera_arm(camera, 4), 0);
    ASSERT_TRUE(eventually([&] { return received.count() >= 3; }));
    ASSERT_TRUE(kx_sim_camera_unplug(simulated.camera));
    kx_camera_disarm(camera);  // the camera is gone: only that it returns matters
    kx_camera_close_camera(camera);
    std::size_t delivered = received.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(received.count(), delivered);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.all_exact);
}
