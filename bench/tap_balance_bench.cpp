// Tap balance of a 4096 x 3072 16-bit 4-tap image through its LUTs, beside
// memcpy of the same bytes; at 12 and 16 bits per pixel.
#include "legacy_sdk/tap_balance/translate.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int width = 4096;
constexpr int height = 3072;
constexpr std::size_t pixels = static_cast<std::size_t>(width) * height;

std::vector<std::uint16_t> test_image()
{
    std::vector<std::uint16_t> image(pixels);
    std::uint32_t state = 12345;
    for (auto& pixel : image) {
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<std::uint16_t>(state >> 16);
    }
    return image;
}

void translate_four_taps(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    const std::uint16_t mask = static_cast<std::uint16_t>((1u << bits) - 1);
    std::vector<std::vector<std::uint16_t>> luts(4, std::vector<std::uint16_t>(mask + 1u));
    const std::uint16_t* lut_pointers[4];
    for (std::size_t t = 0; t < 4; ++t) {
        for (std::size_t v = 0; v <= mask; ++v)
            luts[t][v] = static_cast<std::uint16_t>((v * (90 + t * 5) / 100) & mask);
        lut_pointers[t] = luts[t].data();
    }
    std::vector<std::uint16_t> image = test_image();
    for (auto _ : state) {
        tap_balance::translate_four_taps(image.data(), width, height, lut_pointers, mask);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * 2));
}

void copy_image(benchmark::State& state)
{
    std::vector<std::uint16_t> source = test_image();
    std::vector<std::uint16_t> target(pixels);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), pixels * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * 2));
}

}  // namespace

BENCHMARK(translate_four_taps)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(copy_image)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
