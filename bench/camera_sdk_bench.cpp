// Frames from a simulated camera through the whole stack to the application:
// by callback and by polling, for 2048 x 2048 and 64 x 64 16-bit frames, with
// the frames lost and the median latency from a software trigger of a
// one-frame burst to its callback; beside memcpy of the same bytes.
#include "kx_camera_sdk.h"
#include "sim/camera_api/kx_sim_camera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::size_t frame_bytes(int side) { return 2 * static_cast<std::size_t>(side) * side; }

// Frames counted as they reach the callback. Thread contract: the callback
// writes under the mutex, the benchmark thread waits on the condition.
struct Delivered {
    static void callback(void*, unsigned short*, int frame_count, unsigned char*, int, void* context)
    {
        auto* self = static_cast<Delivered*>(context);
        std::lock_guard lock(self->mutex);
        self->note(frame_count);
        self->changed.notify_all();
    }

    void note(int frame_count)
    {
        if (last != 0 && frame_count > last + 1)
            lost += frame_count - last - 1;
        last = frame_count;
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
    long lost = 0;
    int last = 0;
};

// One simulated camera of side x side pixels, opened through the camera API.
class Camera_stack {
public:
    explicit Camera_stack(int side)
    {
        kx_sim_camera_config config;
        kx_sim_camera_default_config(&config);
        std::snprintf(config.serial_number, sizeof config.serial_number, "BENCH-%d", side);
        config.sensor_width = side;
        config.sensor_height = side;
        simulated_ = kx_sim_camera_create(&config, nullptr, 0);
        kx_sim_camera_plug(simulated_);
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
        kx_sim_camera_destroy(simulated_);
    }

    void* camera = nullptr;

private:
    kx_sim_camera* simulated_ = nullptr;
};

void report(benchmark::State& state, int side, long frames, long lost)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(frames * frame_bytes(side)));
    state.SetItemsProcessed(frames);
    state.counters["frames_lost"] = static_cast<double>(lost);
}

void BM_callback(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    Camera_stack stack(side);
    Delivered delivered;
    kx_camera_set_frame_available_callback(stack.camera, Delivered::callback, &delivered);
    if (kx_camera_arm(stack.camera, 8) != 0) {
        state.SkipWithError(kx_camera_get_last_error());
        return;
    }
    delivered.wait_for(1);
    long first = delivered.frames;
    long next = first;
    for (auto _ : state)
        delivered.wait_for(++next);
    kx_camera_disarm(stack.camera);
    report(state, side, next - first, delivered.lost);
}

void BM_polling(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    Camera_stack stack(side);
    kx_camera_set_image_poll_timeout(stack.camera, 1000);
    if (kx_camera_arm(stack.camera, 8) != 0) {
        state.SkipWithError(kx_camera_get_last_error());
        return;
    }
    Delivered taken;
    for (auto _ : state) {
        unsigned short* image = nullptr;
        unsigned char* metadata = nullptr;
        int frame_count = 0, metadata_size = 0;
        while (!image)
            kx_camera_get_pending_frame_or_null(stack.camera, &image, &frame_count, &metadata, &metadata_size);
        benchmark::DoNotOptimize(image[0]);
        taken.note(frame_count);
    }
    kx_camera_disarm(stack.camera);
    report(state, side, taken.frames, taken.lost);
}

void BM_trigger_to_callback(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    Camera_stack stack(side);
    Delivered delivered;
    kx_camera_set_operation_mode(stack.camera, KX_CAMERA_OPERATION_MODE_HARDWARE_TRIGGERED);
    kx_camera_set_frames_per_trigger_zero_for_unlimited(stack.camera, 1);
    kx_camera_set_frame_available_callback(stack.camera, Delivered::callback, &delivered);
    if (kx_camera_arm(stack.camera, 4) != 0) {
        state.SkipWithError(kx_camera_get_last_error());
        return;
    }
    std::vector<double> latencies;
    long next = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        kx_camera_issue_software_trigger(stack.camera);
        delivered.wait_for(++next);
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    kx_camera_disarm(stack.camera);
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    state.counters["median_latency_us"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    report(state, side, next, delivered.lost);
}

void BM_memcpy(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    std::vector<char> from(frame_bytes(side), 1), to(frame_bytes(side));
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    report(state, side, static_cast<long>(state.iterations()), 0);
}

}  // namespace

BENCHMARK(BM_callback)->Arg(2048)->Arg(64)->UseRealTime();
BENCHMARK(BM_polling)->Arg(2048)->Arg(64)->UseRealTime();
BENCHMARK(BM_trigger_to_callback)->Arg(2048)->Arg(64)->UseRealTime();
BENCHMARK(BM_memcpy)->Arg(2048)->Arg(64);

BENCHMARK_MAIN();
