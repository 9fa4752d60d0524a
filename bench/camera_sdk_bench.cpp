// Frames from a simulated camera streaming as fast as they are taken, through
// the whole stack to the application, by callback and by polling: frames and
// bytes per second, the frame counts skipped, and vs_memcpy, the bytes per
// second beside memcpy of the same frame bytes measured in the same run. Also
// the latency from a software trigger of a one-frame burst to its callback,
// and a command's round trip (kx_camera_get_exposure_time): median and 99th
// percentile.
#include "camera_stack.h"
#include "memcpy_baseline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Camera_stack;
using bench::Clock;
using bench::Delivered;
using bench::Frame_format;

// Each format becomes a callback, a polling and a memcpy benchmark below. frame_bytes counts two
// bytes a pixel, so 4096 x 3000 packed still counts 24,576,000 bytes a frame.
const Frame_format path_formats[] = {
    {"1440x1080_16bit", 1440, 1080, 16, false},
    {"2048x2048_16bit", 2048, 2048, 16, false},
    {"4096x3000_12bit_packed", 4096, 3000, 12, true},
};

constexpr int armed_frames = 8;

// Example: 1000 frames of 2048 x 2048 (8,388,608 bytes) in 2 s give about 4.19e9 bytes a second;
// with memcpy at 1e10 that makes vs_memcpy about 0.42. The memcpy rate is measured here, after the
// timed loop.
void report(benchmark::State& state, const Frame_format& format, long frames, long lost, Clock::duration took)
{
    auto bytes = static_cast<double>(frames) * static_cast<double>(format.frame_bytes());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(frames);
    state.counters["frames_skipped"] = static_cast<double>(lost);
    double rate = bytes / std::chrono::duration<double>(took).count();
    state.counters["vs_memcpy"] = rate / bench::memcpy_rate(format.frame_bytes());
}

void BM_callback(benchmark::State& state, Frame_format format)
{
    Camera_stack stack(bench::camera_config(format));
    Delivered delivered;
    if (!bench::stream_to_callback(state, stack, delivered, armed_frames))
        return;
    // The clock starts only after stream_to_callback has seen the first frame, so arming and
    // start-up stay out of the rate. Each iteration waits for one more frame, so next - first
    // equals the iterations run.
    long next = delivered.frames;
    long first = next;
    auto start = Clock::now();
    for (auto _ : state)
        delivered.wait_for(++next);
    auto took = Clock::now() - start;
    // Disarming before report means no frames arrive while memcpy_rate measures.
    kx_camera_disarm(stack.camera);
    report(state, format, next - first, delivered.lost, took);
}

void BM_polling(benchmark::State& state, Frame_format format)
{
    Camera_stack stack(bench::camera_config(format));
    // No callback is set here, so taken is noted from this thread alone, without its mutex. The
    // loop spins until a frame is returned, and reading its first pixel touches the frame's
    // memory.
    kx_camera_set_image_poll_timeout(stack.camera, 1000);
    if (kx_camera_arm(stack.camera, armed_frames) != 0) {
        state.SkipWithError(kx_camera_get_last_error());
        return;
    }
    Delivered taken;
    auto start = Clock::now();
    for (auto _ : state) {
        unsigned short* image = nullptr;
        unsigned char* metadata = nullptr;
        int frame_count = 0, metadata_size = 0;
        while (!image)
            kx_camera_get_pending_frame_or_null(stack.camera, &image, &frame_count, &metadata, &metadata_size);
        benchmark::DoNotOptimize(image[0]);
        taken.note(frame_count);
    }
    auto took = Clock::now() - start;
    kx_camera_disarm(stack.camera);
    report(state, format, taken.frames, taken.lost, took);
}

void BM_memcpy(benchmark::State& state, Frame_format format)
{
    bench::copy_each_iteration(state, format.frame_bytes());
    state.SetItemsProcessed(state.iterations());
}

// Picks the element at index fraction x (size - 1), rounded down: with 100 values, 0.5 gives index
// 49 and 0.99 gives 98. nth_element reorders the caller's vector; an empty one gives 0.
double percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    auto at = values.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// Each iteration times a software trigger up to the next frame's callback. range(0) is the square
// frame side, 2048 or 64, and only the median is reported.
void BM_trigger_to_callback(benchmark::State& state)
{
    int side = static_cast<int>(state.range(0));
    Frame_format format{"trigger", side, side, 16, false};
    Camera_stack stack(bench::camera_config(format));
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
    state.SetItemsProcessed(next);
    state.counters["median_latency_us"] = percentile(latencies, 0.5);
}

void BM_exposure_round_trip(benchmark::State& state)
{
    // A 64 x 64 frame, as no frames are taken here. A failing call skips the benchmark, and the
    // percentiles cover only the calls timed before it.
    Camera_stack stack(bench::camera_config({"round_trip", 64, 64, 16, false}));
    std::vector<double> latencies;
    for (auto _ : state) {
        long long exposure = 0;
        auto start = Clock::now();
        if (kx_camera_get_exposure_time(stack.camera, &exposure) != 0) {
            state.SkipWithError(kx_camera_get_last_error());
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["median_us"] = percentile(latencies, 0.5);
    state.counters["p99_us"] = percentile(latencies, 0.99);
}

int register_path_benchmarks()
{
    for (const Frame_format& format : path_formats) {
        std::string name = format.name;
        benchmark::RegisterBenchmark(("BM_callback/" + name).c_str(), BM_callback, format)->UseRealTime();
        benchmark::RegisterBenchmark(("BM_polling/" + name).c_str(), BM_polling, format)->UseRealTime();
        benchmark::RegisterBenchmark(("BM_memcpy/" + name).c_str(), BM_memcpy, format);
    }
    return 0;
}

// Runs during static initialization, before BENCHMARK_MAIN's main, so the per-format benchmarks
// are registered by the time main runs them.
const int registered = register_path_benchmarks();

}  // namespace

BENCHMARK(BM_trigger_to_callback)->Arg(2048)->Arg(64)->UseRealTime();
BENCHMARK(BM_exposure_round_trip)->UseRealTime();

BENCHMARK_MAIN();
