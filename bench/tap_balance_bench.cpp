// TapBalance::TranslatePixels on a 4096 x 3072 16-bit 4-tap image at 12 and
// 16 bits per pixel, beside memcpy of the same bytes.
#include "legacy_sdk/tap_balance/tap_balance.h"
#include "memcpy_baseline.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int width = 4096;
constexpr int height = 3072;
// Kept in size_t so that products with the iteration count below, such as iterations × 12,582,912
// × 2, are computed in that width rather than in int.
constexpr std::size_t pixels = static_cast<std::size_t>(width) * height;

std::vector<std::uint16_t> test_image()
{
    std::vector<std::uint16_t> image(pixels);
    std::uint32_t state = 12345;
    for (auto& pixel : image) {
        // A linear congruential step that wraps modulo 2^32 from a fixed seed, so every run times
        // the same image. The upper 16 bits are kept because the low bits of such a generator
        // repeat with short periods.
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<std::uint16_t>(state >> 16);
    }
    return image;
}

// A tap balance holding a measured-looking 4-tap table, loaded from a master file.
void load_table(oru::TapBalance& tap_balance, int bits)
{
    const char* path = "tap_balance_bench_CameraTable_20MHz.txt";
    {
        // The inner scope closes the stream and flushes the table before LoadDataFromMasterFile
        // opens the same path.
        std::ofstream file(path);
        file << "8 4\n";
        for (int row = 0; row < 8; ++row)
            file << row * 250 << " " << 1.0 - row * 0.004 << " " << 0.97 + row * 0.003 << " " << 1.02 << " "
                 << 0.99 + row * 0.002 << "\n";
    }
    tap_balance.SetBitsPerPixel(bits);
    tap_balance.LoadDataFromMasterFile(path);
    // The file is removed whatever the load returned, and that result is not checked.
    std::remove(path);
}

void translate_pixels(benchmark::State& state)
{
    oru::TapBalance tap_balance("bench");
    load_table(tap_balance, static_cast<int>(state.range(0)));
    std::vector<std::uint16_t> image = test_image();
    for (auto _ : state) {
        // A refusal ends the loop and marks the run as failed instead of reporting timings.
        if (!tap_balance.TranslatePixels(width, height, 4, 0, image.data())) {
            state.SkipWithError("TranslatePixels refused the image");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
    // Counts two bytes per pixel even at 12 bits, since the image is uint16 either way.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * 2));
}

void copy_image(benchmark::State& state)
{
    bench::copy_each_iteration(state, pixels * 2);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}

}  // namespace

BENCHMARK(translate_pixels)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(copy_image)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
