// Arrivals and removals waiting for the thread that listens in
// "connect_disconnect", oldest first, and releases of that listener. A release
// only wakes the listener; it is never read as an event, and events that
// arrive while the listener is busy wait for it, none overwriting another.
// Thread-safe: events come from the monitor's thread, the listener and the
// releaser are application threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace camera_device {

class Hotplug_events {
public:
    // Forgets pending events and releases.
    void clear();
    // Queues "1,<id>" (arrival) or "0,<id>" (removal). The oldest pending event
    // is dropped (and false answered) when `limit` are pending already.
    bool push(bool arrival, const std::string& id);
    // Wakes the listener, or the next one when none waits now.
    void release();
    // Waits for the next event (its reply text) or a release (an empty text).
    std::string wait();

    static constexpr std::size_t limit = 64;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pending_;
    bool released_ = false;
};

}  // namespace camera_device
