// Clocks. Thread-safe.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// A monotonic high-resolution counter and its ticks per second.
std::uint64_t performance_counter();
std::uint64_t performance_frequency();

// The local calendar time of a moment given in seconds since the epoch.
std::tm local_time(std::time_t seconds);

}  // namespace platform
