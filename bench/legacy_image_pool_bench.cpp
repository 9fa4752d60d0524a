// Tearing down a camera's image pool (ImageManager::FreeImages), with all its
// images in the pool and with all of them out with the application (retired,
// then given back), beside releasing the same number of page buffers by hand:
// the floor the teardown is read against. Pools of 1000 to 100000 images of
// one pixel, so the time is the pool's bookkeeping; items are images.
#include "image_pool/image_manager.h"
#include "image_pool/page_buffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::uint64_t plenty_of_memory() { return std::numeric_limits<std::uint64_t>::max(); }

// A pool of count one-pixel images, every one free.
bool build_pool(oru::ImageManager& pool, int count)
{
    pool.SetImageFormat(1, 1, 16, 2);
    return pool.AllocateImages(count) == 0;
}

// Every image of a pool of count handed out to the application (asking no
// more than count, as the pool logs an error when none is free).
std::vector<OruImage*> hand_out_all(oru::ImageManager& pool, int count)
{
    std::vector<OruImage*> out;
    for (int i = 0; i < count; ++i) {
        OruImage* image = pool.GetFreeImage();
        if (image == nullptr) break;
        pool.SetPendingImage(image);
        out.push_back(pool.HandOutPendingImage());
        pool.HandOver(out.back());
    }
    return out;
}

// Teardown of a pool of range(0) images; out with the application: every
// image is handed out first and given back after the teardown.
void tear_down_pool(benchmark::State& state, bool out_with_the_application)
{
    const int count = static_cast<int>(state.range(0));
    oru::ImageManager pool("bench", plenty_of_memory);
    for (auto _ : state) {
        state.PauseTiming();
        if (!build_pool(pool, count)) {
            state.SkipWithError("the pool could not be built");
            break;
        }
        const std::vector<OruImage*> out = out_with_the_application ? hand_out_all(pool, count) : std::vector<OruImage*>{};
        state.ResumeTiming();
        pool.FreeImages();
        for (const OruImage* image : out)
            pool.ReturnImage(image);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}

void release_page_buffers(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<void*> buffers(static_cast<std::size_t>(count));
    for (auto _ : state) {
        state.PauseTiming();
        for (void*& buffer : buffers)
            buffer = oru::allocate_page_buffer(2);
        state.ResumeTiming();
        for (void* buffer : buffers)
            oru::release_page_buffer(buffer);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}

}  // namespace

BENCHMARK_CAPTURE(tear_down_pool, in_the_pool, false)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tear_down_pool, out_with_the_application, true)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(release_page_buffers)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
