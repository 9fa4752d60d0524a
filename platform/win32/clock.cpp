/*
 * Wraps the Windows high-resolution counter, the multimedia millisecond clock and its timer
 * period.
 */
#include "platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace platform {

std::uint64_t performance_counter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart);
}

std::uint64_t performance_frequency()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<std::uint64_t>(frequency.QuadPart);
}

// timeGetTime is 32-bit and wraps about every 49.7 days.
std::uint32_t milliseconds() { return timeGetTime(); }

// raised_ records whether the 1 ms period was granted, so the destructor undoes only a granted
// request.
TimerResolution::TimerResolution() : raised_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

TimerResolution::~TimerResolution()
{
    if (raised_)
        timeEndPeriod(1);
}

std::tm local_time(std::time_t seconds)
{
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

}  // namespace platform
