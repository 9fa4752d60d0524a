// The millisecond clock and pause that datagram exchanges time themselves by.
// Tests put a scripted clock in its place so time-outs pass without waiting.
#pragma once

#include <cstdint>

namespace oru {

// Thread contract: both operations may be called from any thread.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // A millisecond count that wraps at 2^32.
    virtual std::uint32_t Milliseconds() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The system's clock and a real pause.
TimeSource& system_time_source();

}  // namespace oru
