// Auto-reset events with timed waits. Thread-safe: any thread may set or wait.
#pragma once

#include <cstdint>

namespace platform {

// A wait of this many milliseconds never times out.
constexpr std::uint32_t infinite_wait = 0xFFFFFFFF;

// Set wakes one waiter, or stays set until the next wait; each wait consumes it.
class Event {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // False when the platform refused to create the event.
    bool valid() const;
    void set();
    // True when the event was set within the time (it is then reset).
    bool wait(std::uint32_t milliseconds);
    // The operating system's object (Windows: the event HANDLE that overlapped I/O signals).
    void* native_handle() const;

private:
    void* handle_;
};

}  // namespace platform
