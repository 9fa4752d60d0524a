/*
 * Provides the real clock and pause behind TimeSource through one instance that every caller
 * shares.
 */
#include "datagram/time_source.h"

#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace oru {

namespace {

class System_time_source final : public TimeSource {
public:
    std::uint32_t Milliseconds() override { return platform::milliseconds(); }
    void Sleep(std::uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

}  // namespace

TimeSource& system_time_source()
{
    // The instance is built once, on the first call, even when several threads reach this line
    // together, and it lasts until the program exits.
    static System_time_source source;
    return source;
}

}  // namespace oru
