// What the whole-path benchmarks share: a simulated camera opened through the
// camera API, the frames counted as they reach the application, and memcpy's
// rate on this machine at the moment of measuring, for ratios taken in one run.
#pragma once

#include "kx_camera_sdk.h"
#include "sim/camera_api/kx_sim_camera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Frame_format {
    const char* name;
    int width, height, bit_depth;
    bool packed;

    std::size_t pixels() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    // What the application gets: 16-bit pixels.
    std::size_t frame_bytes() const { return 2 * pixels(); }
    // What the camera sends: packed pixels take three words for four.
    std::size_t stream_bytes() const { return packed ? 2 * (3 * pixels() / 4) : frame_bytes(); }
};

inline kx_sim_camera_config camera_config(const Frame_format& format, double frame_rate = 0, int buffer_frames = 4)
{
    kx_sim_camera_config config;
    kx_sim_camera_default_config(&config);
    std::snprintf(config.serial_number, sizeof config.serial_number, "BENCH-%s", format.name);
    config.sensor_width = format.width;
    config.sensor_height = format.height;
    config.bit_depth = format.bit_depth;
    config.packed_12bit = format.packed ? 1 : 0;
    config.frame_rate = frame_rate;
    config.onboard_buffer_frames = buffer_frames;
    return config;
}

// Frames counted as they reach the callback or a poll, with the gaps in their
// frame counts. Thread contract: note() under the mutex; waits on the condition.
struct Delivered {
    static void callback(void*, unsigned short*, int frame_count, unsigned char*, int, void* context)
    {
        auto* self = static_cast<Delivered*>(context);
        {
            std::lock_guard lock(self->mutex);
            self->note(frame_count);
        }
        self->changed.notify_all();
    }

    void note(int frame_count)
    {
        auto now = Clock::now();
        if (last != 0 && frame_count > last + 1)
            lost += frame_count - last - 1;
        if (last != 0)
            longest_gap = std::max(longest_gap, now - last_at);
        last = frame_count;
        last_at = now;
        ++frames;
    }

    void wait_for(long count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return frames >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    long frames = 0;
    long lost = 0;  // frame counts skipped
    int last = 0;   // the last frame count
    Clock::time_point last_at;
    Clock::duration longest_gap{};  // between two frames
};

// One simulated camera plugged in and opened through the camera API.
class Camera_stack {
public:
    explicit Camera_stack(const kx_sim_camera_config& config)
    {
        simulated = kx_sim_camera_create(&config, nullptr, 0);
        kx_sim_camera_plug(simulated);
        kx_camera_open_sdk();
        char serials[256] = {};
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && !*serials;)
            kx_camera_discover_available_cameras(serials, sizeof serials);
        kx_camera_open_camera(config.serial_number, &camera);
    }

    ~Camera_stack()
    {
        kx_camera_close_camera(camera);
        kx_camera_close_sdk();
        kx_sim_camera_destroy(simulated);
    }

    Camera_stack(const Camera_stack&) = delete;
    Camera_stack& operator=(const Camera_stack&) = delete;

    void* camera = nullptr;
    kx_sim_camera* simulated = nullptr;
};

// Arms the camera with its frames counted at the callback and waits for the
// first; false, the benchmark skipped, when arming fails.
inline bool stream_to_callback(benchmark::State& state, Camera_stack& stack, Delivered& delivered, int frames)
{
    kx_camera_set_frame_available_callback(stack.camera, Delivered::callback, &delivered);
    if (kx_camera_arm(stack.camera, frames) != 0) {
        state.SkipWithError(kx_camera_get_last_error());
        return false;
    }
    delivered.wait_for(1);
    return true;
}

// memcpy of bytes between two buffers touched beforehand, in bytes per
// second: the median of copies spread over about a fifth of a second.
inline double memcpy_rate(std::size_t bytes)
{
    std::vector<char> from(bytes, 1), to(bytes, 2);
    std::vector<double> rates;
    for (auto end = Clock::now() + std::chrono::milliseconds(200); Clock::now() < end || rates.size() < 5;) {
        auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        std::chrono::duration<double> took = Clock::now() - start;
        rates.push_back(static_cast<double>(bytes) / took.count());
    }
    std::nth_element(rates.begin(), rates.begin() + static_cast<std::ptrdiff_t>(rates.size() / 2), rates.end());
    return rates[rates.size() / 2];
}

}  // namespace bench
