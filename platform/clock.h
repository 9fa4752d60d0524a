// Clocks. Thread-safe.
#pragma once

#include <cstdint>

namespace platform {

// A monotonic high-resolution counter and its ticks per second.
std::uint64_t performance_counter();
std::uint64_t performance_frequency();

}  // namespace platform
