// The demosaic of a 4096 x 3072 16-bit mosaic on one thread: the scalar form
// (interleaved and planar), the AVX2 form, OpenCV's bilinear Bayer-to-BGR
// conversion of the same mosaic, and memcpy of the 6 output bytes per pixel.
#include "legacy_sdk/demosaic/demosaic.h"
#include "memcpy_baseline.h"
#include "platform/cpu_features.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Samples = std::vector<std::uint16_t>;

constexpr std::uint32_t width = 4096;
constexpr std::uint32_t height = 3072;
// 4096 x 3072 = 12,582,912 pixels.
constexpr std::size_t pixels = std::size_t{width} * height;

// Built once on first use with seed 1, values 0 to 16383. Every benchmark here, OpenCV's included,
// reads these same samples.
const Samples& mosaic_samples()
{
    static const Samples samples = [] {
        std::mt19937 random(1);
        Samples s(pixels);
        for (auto& v : s)
            v = static_cast<std::uint16_t>(random() % 16384);
        return s;
    }();
    return samples;
}

demosaic::Mosaic mosaic() { return {mosaic_samples().data(), width, height, 1, {}}; }

void count_pixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

void BM_demosaic_scalar_interleaved(benchmark::State& state)
{
    // Three samples a pixel, interleaved.
    Samples colour(3 * pixels);
    for (auto _ : state) {
        demosaic::demosaic_interleaved(mosaic(), colour.data());
        benchmark::DoNotOptimize(colour.data());
    }
    count_pixels(state);
}

// The same planar call serves both roads: default-constructed Cpu_features for the scalar road,
// the detected ones for AVX2.
void planar(benchmark::State& state, const platform::Cpu_features& features)
{
    std::vector<Samples> planes(3, Samples(pixels));
    const demosaic::Planes out{{planes[0].data(), planes[1].data(), planes[2].data()}};
    for (auto _ : state) {
        demosaic::demosaic_planar(mosaic(), out, features);
        benchmark::DoNotOptimize(planes[0].data());
    }
    count_pixels(state);
}

void BM_demosaic_scalar_planar(benchmark::State& state) { planar(state, platform::Cpu_features{}); }
void BM_demosaic_avx2_planar(benchmark::State& state)
{
    if (!platform::cpu_features().avx2)
        return state.SkipWithError("no AVX2");
    planar(state, platform::cpu_features());
}

void BM_opencv_bayer_to_bgr_16bit(benchmark::State& state)
{
    // Keeps OpenCV on one thread to match the demosaic. The setting is process-wide and stays for
    // the benchmarks after it.
    cv::setNumThreads(1);
    const cv::Mat in(height, width, CV_16UC1, const_cast<std::uint16_t*>(mosaic_samples().data()));
    cv::Mat bgr(height, width, CV_16UC3);
    for (auto _ : state) {
        cv::cvtColor(in, bgr, cv::COLOR_BayerBG2BGR);
        benchmark::DoNotOptimize(bgr.data);
    }
    count_pixels(state);
}

void BM_memcpy_colour_output(benchmark::State& state)
{
    // 3 x 12,582,912 x 2 = 75,497,472 bytes, the size of the interleaved colour output.
    bench::copy_each_iteration(state, 3 * pixels * sizeof(std::uint16_t));
    count_pixels(state);
}

}  // namespace

BENCHMARK(BM_demosaic_scalar_interleaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_demosaic_scalar_planar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_demosaic_avx2_planar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_opencv_bayer_to_bgr_16bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpy_colour_output)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
