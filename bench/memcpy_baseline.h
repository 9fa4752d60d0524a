// memcpy of a whole buffer, the peer every kernel and path is measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

// Copies bytes between two buffers touched beforehand, once an iteration, and
// reports the bytes; callers add their own items and counters.
inline void copy_each_iteration(benchmark::State& state, std::size_t bytes)
{
    std::vector<char> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace bench
