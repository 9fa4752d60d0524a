// The legacy post-processing steps on one thread at 4096 x 3072, each beside
// memcpy of the image's bytes (2 per pixel), all counted in pixels per second.
#include "legacy_sdk/post_processing/binning.h"
#include "memcpy_baseline.h"
#include "legacy_sdk/post_processing/frame_average.h"
#include "legacy_sdk/post_processing/sub_image.h"
#include "legacy_sdk/post_processing/tap_luts.h"
#include "legacy_sdk/post_processing/tap_reorder.h"
#include "legacy_sdk/post_processing/unpack_12bit.h"
#include "platform/cpu_features.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using post_processing::Geometry;
using Samples = std::vector<std::uint16_t>;

const Geometry image{4096, 3072};
const std::size_t pixels = image.samples();

// Values from 0 to max through a modulo. The fixed seed gives each benchmark the same data on
// every run.
Samples random_samples(std::size_t count, std::uint32_t max, unsigned seed)
{
    std::mt19937 random(seed);
    Samples samples(count);
    for (auto& s : samples)
        s = static_cast<std::uint16_t>(random() % (max + 1));
    return samples;
}

void count_pixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

void BM_memcpy_image(benchmark::State& state)
{
    bench::copy_each_iteration(state, pixels * sizeof(std::uint16_t));
    count_pixels(state);
}

void unpack(benchmark::State& state, const platform::Cpu_features& features)
{
    // The packed input is sized by packed_12bit_bytes and filled with one repeated byte; out is
    // overwritten each iteration.
    std::vector<std::uint8_t> packed(post_processing::packed_12bit_bytes(pixels), 0x5A);
    Samples out(pixels);
    for (auto _ : state) {
        post_processing::unpack_12bit(packed.data(), out.data(), pixels, features);
        benchmark::DoNotOptimize(out.data());
    }
    count_pixels(state);
}

// Default-constructed Cpu_features select the scalar road.
void BM_unpack_12bit_scalar(benchmark::State& state) { unpack(state, platform::Cpu_features{}); }
void BM_unpack_12bit_avx2(benchmark::State& state)
{
    if (!platform::cpu_features().avx2)
        return state.SkipWithError("no AVX2");
    unpack(state, platform::cpu_features());
}

// Each step on its scalar road and on the AVX2 road when the processor has it.
bool vector_road(const benchmark::State& state) { return state.range(0) != 0; }

// Skips the benchmark when range(0) asks for the AVX2 road and the processor lacks it; callers
// return straight after a true result.
bool road_missing(benchmark::State& state)
{
    if (vector_road(state) && !platform::cpu_features().avx2) {
        state.SkipWithError("no AVX2");
        return true;
    }
    return false;
}

// The detected features for the vector road, default-constructed ones for the scalar road.
platform::Cpu_features road(const benchmark::State& state)
{
    return vector_road(state) ? platform::cpu_features() : platform::Cpu_features{};
}

// Reorders in place with a row-wide scratch buffer. The samples are not restored, so each
// iteration reorders the previous result.
void BM_reorder_two_taps(benchmark::State& state)
{
    if (road_missing(state))
        return;
    Samples samples = random_samples(pixels, 4095, 2);
    Samples row(image.width);
    for (auto _ : state) {
        post_processing::reorder_two_taps(samples.data(), image, row, road(state));
        benchmark::DoNotOptimize(samples.data());
    }
    count_pixels(state);
}

// Into the scratch buffer, which the caller then takes as the image's buffer.
void BM_reorder_four_taps(benchmark::State& state)
{
    if (road_missing(state))
        return;
    // The input stays constant and the result goes to out, so every iteration sees the same input.
    const Samples samples = random_samples(pixels, 4095, 3);
    Samples out(pixels);
    for (auto _ : state) {
        post_processing::reorder_four_taps(samples.data(), image, out, road(state));
        benchmark::DoNotOptimize(out.data());
    }
    count_pixels(state);
}

// One random table of 4096 entries per tap, each entry at most 4095, applied with mask 0xFFF. The
// pointers stay valid while tables lives, and the samples change in place across iterations.
void tap_luts(benchmark::State& state, int taps)
{
    if (road_missing(state))
        return;
    Samples samples = random_samples(pixels, 4095, 4);
    std::vector<Samples> tables;
    std::vector<const std::uint16_t*> luts;
    for (int t = 0; t < taps; ++t)
        tables.push_back(random_samples(4096, 4095, 5 + static_cast<unsigned>(t)));
    for (const Samples& table : tables)
        luts.push_back(table.data());
    for (auto _ : state) {
        post_processing::apply_tap_luts(samples.data(), image, luts, 0xFFF, road(state));
        benchmark::DoNotOptimize(samples.data());
    }
    count_pixels(state);
}

void BM_tap_luts_two_taps(benchmark::State& state) { tap_luts(state, 2); }
void BM_tap_luts_four_taps(benchmark::State& state) { tap_luts(state, 4); }

// In-place steps that shrink the image get a fresh copy, untimed, before each run.
template <class Step>
void shrinking_step(benchmark::State& state, Step step)
{
    // Restoring the samples with timing paused keeps each in-place step working on a full-size
    // image; only the step itself is timed.
    const Samples original = random_samples(pixels, 4095, 6);
    Samples samples(pixels);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(samples.data(), original.data(), pixels * sizeof(std::uint16_t));
        state.ResumeTiming();
        step(samples.data());
        benchmark::DoNotOptimize(samples.data());
    }
    count_pixels(state);
}

void BM_sub_image_4000x3000(benchmark::State& state)
{
    shrinking_step(state, [](std::uint16_t* samples) {
        post_processing::cut_region(samples, image.width, post_processing::Region{48, 36, 4000, 3000});
    });
}

// Arguments are road, vertical factor and horizontal factor: both roads at 2 x 2, then the AVX2
// road alone at 1 x 2, 2 x 1, 4 x 4 and 3 x 3.
void BM_binning(benchmark::State& state)
{
    if (road_missing(state))
        return;
    const auto vertical = static_cast<std::int32_t>(state.range(1));
    const auto horizontal = static_cast<std::int32_t>(state.range(2));
    const platform::Cpu_features features = road(state);
    shrinking_step(state, [&](std::uint16_t* samples) {
        post_processing::bin(samples, image, vertical, horizontal, 12, features);
    });
}

void BM_frame_average(benchmark::State& state)
{
    if (road_missing(state))
        return;
    const auto depth = static_cast<std::uint32_t>(state.range(1));
    const platform::Cpu_features features = road(state);
    post_processing::Frame_average average;
    // A failing make_ring skips the benchmark. The ring gets depth frames before timing, so every
    // timed add finds depth frames already added.
    if (!average.make_ring(depth, pixels))
        return state.SkipWithError("no ring");
    Samples samples = random_samples(pixels, 4095, 7);
    for (std::uint32_t i = 0; i < depth; ++i)
        average.add(samples.data(), image, features);
    for (auto _ : state) {
        average.add(samples.data(), image, features);
        benchmark::DoNotOptimize(samples.data());
    }
    count_pixels(state);
}

}  // namespace

BENCHMARK(BM_memcpy_image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unpack_12bit_scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unpack_12bit_avx2)->Unit(benchmark::kMillisecond);
// First argument: 0 the scalar road, 1 the AVX2 road.
BENCHMARK(BM_reorder_two_taps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reorder_four_taps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tap_luts_two_taps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tap_luts_four_taps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sub_image_4000x3000)->Unit(benchmark::kMillisecond);
// Road, vertical factor, horizontal factor.
BENCHMARK(BM_binning)->ArgsProduct({{0, 1}, {2}, {2}})->Args({1, 1, 2})->Args({1, 2, 1})->Args({1, 4, 4})
    ->Args({1, 3, 3})->Unit(benchmark::kMillisecond);
// Road, depth.
BENCHMARK(BM_frame_average)->ArgsProduct({{0, 1}, {2, 4, 8}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
