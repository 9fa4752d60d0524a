// 12-bit unpacking of a whole 4096 x 3000 frame, and in the acquisition
// path's shape (one unit's 8190 words at a time from a unit buffer into the
// working buffer), for every form this processor runs, beside memcpy of the
// same input bytes. Bytes per second count the packed input.
#include "camera_device/unpack_12bit.h"
#include "memcpy_baseline.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t pixels = 4096 * 3000;
// Four 12-bit pixels fill three 16-bit words, so 12,288,000 pixels give 9,216,000 words, or
// 18,432,000 bytes.
constexpr std::size_t packed_words = 3 * pixels / 4;
constexpr std::size_t packed_bytes = 2 * packed_words;
constexpr int unit_words = 8190;  // a unit's data: 2730 whole groups

std::vector<std::uint16_t> packed_frame()
{
    std::vector<std::uint16_t> words(packed_words);
    // A deterministic pattern that changes from word to word, so the unpacked values are not
    // uniform.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(i * 40503u);
    return words;
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed_bytes));
}

void BM_memcpy_packed_frame(benchmark::State& state) { bench::copy_each_iteration(state, packed_bytes); }

void BM_unpack_frame(benchmark::State& state, camera_device::Unpack_12bit_fn unpack)
{
    // The output is filled beforehand so that its pages are touched before timing starts.
    std::vector<std::uint16_t> in = packed_frame(), out(pixels, 1);
    for (auto _ : state) {
        // packed_words, 9,216,000, fits in the int the function takes.
        unpack(out.data(), in.data(), static_cast<int>(packed_words));
        benchmark::ClobberMemory();
    }
    report(state);
}

// The transport's unit buffers, hot in the cache, as the acquisition thread reads them.
std::vector<std::vector<std::uint16_t>> unit_buffers(const std::vector<std::uint16_t>& frame)
{
    // Only the first eight units of the frame, 65,520 words, are kept, and the loops below cycle
    // through them.
    std::vector<std::vector<std::uint16_t>> units(8);
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k].assign(frame.begin() + static_cast<std::ptrdiff_t>(k * unit_words),
                        frame.begin() + static_cast<std::ptrdiff_t>((k + 1) * unit_words));
    return units;
}

// Integer division: 9,216,000 / 8190 gives 1125 units, or 9,213,750 words. The last 2250 words of
// the frame are left out of the unit benchmarks and of their byte count.
constexpr std::size_t units_per_frame = packed_words / unit_words;

void report_units(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units_per_frame * 2 * unit_words));
}

void BM_unpack_units(benchmark::State& state, camera_device::Unpack_12bit_fn unpack)
{
    auto units = unit_buffers(packed_frame());
    std::vector<std::uint16_t> out(pixels, 1);
    for (auto _ : state) {
        std::uint16_t* at = out.data();
        for (std::size_t k = 0; k < units_per_frame; ++k)
            at += unpack(at, units[k % units.size()].data(), unit_words);
        benchmark::ClobberMemory();
    }
    report_units(state);
}

void BM_memcpy_units(benchmark::State& state)
{
    auto units = unit_buffers(packed_frame());
    std::vector<std::uint16_t> out(pixels, 1);
    for (auto _ : state) {
        for (std::size_t k = 0; k < units_per_frame; ++k)
            std::memcpy(out.data() + k * unit_words, units[k % units.size()].data(), 2 * unit_words);
        benchmark::ClobberMemory();
    }
    report_units(state);
}

int register_forms()
{
    for (const auto& form : camera_device::unpack_12bit_forms()) {
        // Forms the processor cannot run are not registered at all.
        if (!form.supported)
            continue;
        benchmark::RegisterBenchmark((std::string("BM_unpack_frame/") + form.name).c_str(), BM_unpack_frame,
                                     form.unpack)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_unpack_units/") + form.name).c_str(), BM_unpack_units,
                                     form.unpack)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}

// Registration runs during static initialisation, before the main from BENCHMARK_MAIN lists and
// runs the benchmarks.
const int registered = register_forms();

}  // namespace

BENCHMARK(BM_memcpy_packed_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpy_units)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
