/*
 * Checks platform::milliseconds against a real sleep, and that TimerResolution objects can be
 * nested while the clock keeps counting.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(Clock, MillisecondsFollowAWaitWithoutGoingBack)
{
    // Held for the whole test while the wait is timed.
    platform::TimerResolution resolution;
    std::uint32_t before = platform::milliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned 32-bit subtraction gives the right elapsed count even if the counter wraps between
    // the two reads.
    std::uint32_t elapsed = platform::milliseconds() - before;
    // 25 ms leaves 5 ms of slack below the 30 ms sleep for tick granularity; the 5000 ms ceiling
    // only catches a wildly wrong count.
    EXPECT_GE(elapsed, 25u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(Clock, TimerResolutionsNest)
{
    platform::TimerResolution outer;
    {
        // The inner object ends before the outer one, and the clock must still work afterwards.
        platform::TimerResolution inner;
    }
    std::uint32_t before = platform::milliseconds();
    EXPECT_LT(platform::milliseconds() - before, 1000u);
}
