// The camera API over the whole installed stack: device manager, camera device
// module, USB transport and hot-plug monitor, with simulated cameras on the
// simulated USB bus. What the tests of that stack share.
#pragma once

#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kexon_oru_logger.h"
#include "kx_camera_sdk.h"
#include "sim/camera/test_pattern.h"
#include "sim/camera_api/kx_sim_camera.h"

inline kx_sim_camera_config small_camera(const char* id, const char* serial_number, int bit_depth = 16, bool packed = false)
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

// Commands whose text is `text` the camera received from its `since`th on.
inline int received(kx_sim_camera* camera, const char* text, int since = 0)
{
    int count = 0;
    for (int index = since; index < kx_sim_camera_command_count(camera); ++index) {
        char command[256] = {};
        count += kx_sim_camera_command_at(camera, index, command, sizeof command) >= 0 && std::strcmp(command, text) == 0;
    }
    return count;
}

// One poll's answer, without its tag block.
struct Polled_frame {
    int status = -1;
    unsigned short* image = nullptr;
    int frame_count = 0;
};

inline Polled_frame poll_frame(void* camera)
{
    Polled_frame p;
    unsigned char* metadata = nullptr;
    int metadata_size = 0;
    p.status = kx_camera_get_pending_frame_or_null(camera, &p.image, &p.frame_count, &metadata, &metadata_size);
    return p;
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

    // Plugs the camera in and opens it: its handle, null when that failed.
    void* plug_and_open(const Simulated_camera& simulated, const char* serial_number)
    {
        EXPECT_TRUE(kx_sim_camera_plug(simulated.camera));
        return open(serial_number);
    }

    void* open(const char* serial_number)
    {
        // The module learns of a camera plugged in on the hot-plug monitor's thread and
        // opens it there to read its id, possibly after discovery has already listed it:
        // opening the camera then must wait for the module to let go, not fail.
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

