/*
 * Both counters read CLOCK_MONOTONIC, in nanoseconds for the performance counter and in
 * milliseconds for the wrapping clock; local time comes from the reentrant localtime_r.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

std::uint64_t performance_counter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t performance_frequency() { return 1000000000u; }

std::uint32_t milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncating the 64-bit milliseconds keeps the low 32 bits, so the value wraps about every
    // 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// Timers already keep to the millisecond here.
TimerResolution::TimerResolution() : raised_(false) {}

TimerResolution::~TimerResolution() = default;

std::tm local_time(std::time_t seconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace platform
