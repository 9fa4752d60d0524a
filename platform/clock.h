// Clocks. Thread-safe.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// A monotonic high-resolution counter and its ticks per second.
std::uint64_t performance_counter();
std::uint64_t performance_frequency();

// A monotonic millisecond clock that wraps at 2^32; compare stamps by unsigned difference.
std::uint32_t milliseconds();

// Raises the system timer to millisecond resolution while it lives, so short
// waits and time-outs keep to the millisecond (Windows); nothing elsewhere.
class TimerResolution {
public:
    TimerResolution();
    ~TimerResolution();
    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;

private:
    bool raised_;
};

// The local calendar time of a moment given in seconds since the epoch.
std::tm local_time(std::time_t seconds);

}  // namespace platform
