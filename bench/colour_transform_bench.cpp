// The colour transform at 2048 x 2048 on each road and output format, with and
// without the sRGB table, beside memcpy of the same input bytes and OpenCV's
// cv::transform of the same 16-bit pixels. Read the results as ratios.
#include "legacy_sdk/colour/color_transform_dispatch.h"
#include "memcpy_baseline.h"
#include "legacy_sdk/colour/color_transform_matrix.h"
#include "platform/cpu_features.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int side = 2048;
constexpr std::uint32_t pixels = side * side;
constexpr std::uint32_t input_bits = 14;

// A camera-like correction matrix: rows sum to 1, negative off-diagonals.
const oru::Matrix3 correction{1.62f, -0.41f, -0.21f, -0.28f, 1.49f, -0.21f, -0.06f, -0.52f, 1.58f};

// One 2048 x 2048 colour image with 14-bit samples in both layouts.
struct Colour_image {
    Colour_image() : planes(3, std::vector<std::uint16_t>(pixels)), interleaved(3 * std::size_t{pixels})
    {
        std::mt19937 random(1);
        for (std::uint32_t i = 0; i < pixels; ++i)
            for (int k = 0; k < 3; ++k)
                planes[k][i] = interleaved[3 * std::size_t{i} + k] = static_cast<std::uint16_t>(random() >> 18);
    }

    std::vector<std::vector<std::uint16_t>> planes;
    std::vector<std::uint16_t> interleaved;
};

const Colour_image& image()
{
    static const Colour_image shared;
    return shared;
}

void count_pixels(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pixels);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pixels * 6);
}

// Arguments: vector road (1) or scalar (0), output format, sRGB table (1) or linear (0).
void colour_transform(benchmark::State& state)
{
    const bool vector = state.range(0) != 0;
    const auto output_format = static_cast<std::uint32_t>(state.range(1));
    const bool srgb = state.range(2) != 0;
    const platform::Cpu_features& features = platform::cpu_features();
    if (vector && !(features.avx2 && features.fma)) {
        state.SkipWithError("no AVX2 and FMA here");
        return;
    }
    oru::OruColorTransformMatrix matrix(vector, "bench");
    matrix.SetInputBitDepth(input_bits);
    matrix.Concatenate(correction);
    if (output_format == 0)
        matrix.SetOutputAtInputDepth();
    else
        matrix.SetOutputBitDepth(8);
    matrix.SetOutputFormat(output_format);
    matrix.SetOutputTableFlag(srgb);
    const oru::Color_transform_settings settings = matrix.TransformSettings();
    const auto apply = srgb ? oru::ApplyColorTransformLut : oru::ApplyColorTransformLinear;

    const Colour_image& source = image();
    // The scalar road works in place: it transforms the samples of the run before.
    std::vector<std::uint16_t> colour = source.interleaved;
    OruColorImage::Planes planes{const_cast<std::uint16_t*>(source.planes[0].data()),
                                 const_cast<std::uint16_t*>(source.planes[1].data()),
                                 const_cast<std::uint16_t*>(source.planes[2].data()), pixels};
    for (auto _ : state) {
        apply(settings, colour.data(), planes, pixels);
        benchmark::DoNotOptimize(colour.data());
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

void memcpy_of_the_input(benchmark::State& state)
{
    bench::copy_each_iteration(state, image().interleaved.size() * sizeof(std::uint16_t));
    count_pixels(state);
}

void opencv_transform(benchmark::State& state)
{
    const Colour_image& source = image();
    const cv::Mat input(side, side, CV_16UC3, const_cast<std::uint16_t*>(source.interleaved.data()));
    const cv::Mat m(3, 3, CV_32F, const_cast<float*>(correction.data()));
    cv::Mat output(side, side, CV_16UC3);
    for (auto _ : state) {
        cv::transform(input, output, m);
        benchmark::DoNotOptimize(output.data);
        benchmark::ClobberMemory();
    }
    count_pixels(state);
}

BENCHMARK(memcpy_of_the_input)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opencv_transform)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(colour_transform)
    ->ArgNames({"vector", "format", "srgb"})
    ->ArgsProduct({{1, 0}, {0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
