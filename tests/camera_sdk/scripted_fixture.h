// The camera API over the scripted device module, in a module directory of its own.
#pragma once

#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kx_camera_sdk.h"
#include "scripted_device/scripted_device.h"

// Generous: waits end as soon as their condition holds.

// The replies of a 64 x 32 camera with every optional feature.
inline void script_standard_camera()
{
    const char* replies[][2] = {
        {"sernum", "SN001"},
        {"discover", "exp roi hbin vbin color eep fps gain blklvl polar_phase hwtrig"},
        {"image_width", "64"},
        {"image_height", "32"},
        {"pixel_bit_depth", "12"},
        {"pixel_size", "2"},
        {"color", "none"},
        {"usb_speed", "USB 3.0"},
    };
    for (auto& reply : replies)
        scripted_set_reply(reply[0], reply[1]);
}

// The hot-plug thread has handled every event reported and waits for the next.
inline bool hotplug_thread_idle()
{
    return eventually([] { return scripted_hotplug_pending() == 0 && scripted_hotplug_listeners() == 1; });
}

inline std::vector<std::string> commands_of(const char* device_id)
{
    std::vector<char> buffer(1 << 16);
    scripted_commands(device_id, buffer.data(), static_cast<int>(buffer.size()));
    std::vector<std::string> lines;
    std::string text = buffer.data();
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The SDK open on one scripted camera "dev1" with serial number SN001.
class ScriptedCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted_reset();
        script_standard_camera();
        script();
        scripted_add_device("dev1");
        ASSERT_EQ(kx_camera_open_sdk(), 0);
        char serials[256];
        ASSERT_EQ(kx_camera_discover_available_cameras(serials, sizeof serials), 0);
        ASSERT_EQ(kx_camera_open_camera("SN001", &camera), 0);
        scripted_clear_commands("dev1");
    }

    void TearDown() override
    {
        kx_camera_close_sdk();
        EXPECT_EQ(scripted_open_devices(), 0);
    }

    // Replies of this fixture's camera beyond the standard ones, set before it opens.
    virtual void script() {}

    std::vector<std::string> sent() const { return commands_of("dev1"); }
    void forget_sent() { scripted_clear_commands("dev1"); }

    void* camera = nullptr;
};

// Collects frames delivered to a frame-available callback.
struct Frame_sink {
    struct Frame {
        void* camera;
        std::vector<unsigned short> pixels;
        int frame_count;
        int metadata_size;
        std::ptrdiff_t image_offset;
    };

    static void deliver(void* camera, unsigned short* image, int frame_count, unsigned char* metadata,
                        int metadata_size, void* context)
    {
        auto* sink = static_cast<Frame_sink*>(context);
        Frame frame{camera, {}, frame_count, metadata_size, -1};
        if (image && metadata)
            frame.image_offset = reinterpret_cast<unsigned char*>(image) - metadata;
        if (image && sink->keep_pixels)
            frame.pixels.assign(image, image + sink->pixels_per_frame);
        std::unique_lock lock(sink->mutex);
        sink->frames.push_back(std::move(frame));
        auto on_frame = sink->on_frame;
        lock.unlock();
        if (on_frame)
            on_frame(camera);
    }

    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }

    // Each delivered frame makes the device send the next one: a camera that
    // streams as fast as the callback takes frames, until disarmed.
    void stream_from(const char* device_id)
    {
        on_frame = [device_id, next = 2u](void*) mutable { scripted_push_frame(device_id, next++, 0); };
        scripted_push_frame(device_id, 1, 0);
    }

    std::size_t pixels_per_frame = 64 * 32;
    bool keep_pixels = true;
    std::mutex mutex;
    std::vector<Frame> frames;
    std::function<void(void*)> on_frame;
};
