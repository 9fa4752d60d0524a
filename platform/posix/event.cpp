/*
 * Auto-reset event built from a mutex, a condition variable and a flag held in a heap Event_state
 * behind handle_. set raises the flag and wakes one waiter. A successful wait clears the flag, so
 * each set releases at most one wait.
 */
#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

struct Event_state {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

Event_state& state_of(void* handle) { return *static_cast<Event_state*>(handle); }

}  // namespace

Event::Event() : handle_(new Event_state) {}

Event::~Event() { delete static_cast<Event_state*>(handle_); }

bool Event::valid() const { return handle_ != nullptr; }

void Event::set()
{
    Event_state& state = state_of(handle_);
    // Notified under the mutex: the thread it wakes may destroy the event
    // as soon as the mutex is free.
    std::lock_guard lock(state.mutex);
    state.set = true;
    state.changed.notify_one();
}

bool Event::wait(std::uint32_t milliseconds)
{
    Event_state& state = state_of(handle_);
    std::unique_lock lock(state.mutex);
    // The predicate covers spurious wakeups and a set made before the wait began.
    auto is_set = [&] { return state.set; };
    if (milliseconds == infinite_wait)
        state.changed.wait(lock, is_set);
    else if (!state.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), is_set))
        return false;
    // Cleared under the lock: two sets before one wait release only that wait.
    state.set = false;
    return true;
}

void* Event::native_handle() const { return handle_; }

}  // namespace platform
