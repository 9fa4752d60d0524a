// A paced simulated camera sending 400 MB/s, with a 4-frame on-board buffer,
// through the whole stack to a frame callback for 30 seconds: the frames the
// camera offered (by their frame counts), delivered to the application and
// dropped by the camera because its buffer was full; the longest time between
// two frames at the callback; and the processor time the process used, as a
// share of one core. Goal: nothing dropped.
#include "camera_stack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace {

using bench::Clock;
using bench::Delivered;
using bench::Frame_format;

constexpr double stream_bytes_per_second = 400e6;
constexpr int onboard_buffer_frames = 4;
constexpr int armed_frames = 8;

struct Snapshot {
    long delivered;
    int frame_count;
    long long dropped;
    std::clock_t cpu;
    Clock::time_point at;
};

Snapshot snapshot(Delivered& delivered, kx_sim_camera* simulated)
{
    std::lock_guard lock(delivered.mutex);
    return {delivered.frames, delivered.last, kx_sim_camera_dropped_frames(simulated), std::clock(), Clock::now()};
}

void BM_sustained_400MBps(benchmark::State& state, Frame_format format)
{
    double frame_rate = stream_bytes_per_second / static_cast<double>(format.stream_bytes());
    bench::Camera_stack stack(bench::camera_config(format, frame_rate, onboard_buffer_frames));
    Delivered delivered;
    if (!bench::stream_to_callback(state, stack, delivered, armed_frames))
        return;
    auto seconds = std::chrono::seconds(state.range(0));
    Snapshot start{}, end{};
    for (auto _ : state) {
        {
            std::lock_guard lock(delivered.mutex);
            delivered.longest_gap = {};
        }
        start = snapshot(delivered, stack.simulated);
        std::this_thread::sleep_for(seconds);
        end = snapshot(delivered, stack.simulated);
    }
    kx_camera_disarm(stack.camera);

    double wall = std::chrono::duration<double>(end.at - start.at).count();
    double offered = end.frame_count - start.frame_count;
    double taken = static_cast<double>(end.delivered - start.delivered);
    double dropped = static_cast<double>(end.dropped - start.dropped);
    state.counters["frame_rate"] = frame_rate;
    state.counters["offered"] = offered;
    state.counters["delivered"] = taken;
    state.counters["dropped_by_camera"] = dropped;
    state.counters["longest_gap_ms"] = std::chrono::duration<double, std::milli>(delivered.longest_gap).count();
    state.counters["delivered_MBps"] = taken * static_cast<double>(format.frame_bytes()) / wall / 1e6;
    state.counters["cpu_percent_of_a_core"] =
        100.0 * static_cast<double>(end.cpu - start.cpu) / CLOCKS_PER_SEC / wall;
}

int register_formats()
{
    const Frame_format formats[] = {
        {"1440x1080_16bit", 1440, 1080, 16, false},
        {"4096x3000_12bit_packed", 4096, 3000, 12, true},
    };
    for (const Frame_format& format : formats)
        benchmark::RegisterBenchmark((std::string("BM_sustained_400MBps/") + format.name).c_str(),
                                     BM_sustained_400MBps, format)
            ->Arg(30)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    return 0;
}

const int registered = register_formats();

}  // namespace

BENCHMARK_MAIN();
