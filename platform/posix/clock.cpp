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

std::tm local_time(std::time_t seconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace platform
