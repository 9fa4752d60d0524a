/*
 * A mutex, a condition variable and a deque make up the queue: post appends under the lock and
 * wakes one waiter, get counts itself in waiters while it waits, and close sets the flag and wakes
 * all. The destructor closes and then waits on the same condition variable until waiters reaches
 * zero, which the last get to leave after closing signals.
 */
#include "platform/completion_queue.h"

#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

namespace {

struct Queue_state {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::uint64_t> keys;
    bool closed = false;
    int waiters = 0;
};

Queue_state& state_of(void* handle) { return *static_cast<Queue_state*>(handle); }

}  // namespace

// Plain new throws rather than answering null, so valid() is true for every queue constructed
// here.
Completion_queue::Completion_queue() : handle_(new Queue_state) {}

Completion_queue::~Completion_queue()
{
    close();
    Queue_state& state = state_of(handle_);
    {
        std::unique_lock lock(state.mutex);
        state.changed.wait(lock, [&] { return state.waiters == 0; });
    }
    delete &state;
}

bool Completion_queue::valid() const { return handle_ != nullptr; }

bool Completion_queue::post(std::uint64_t key)
{
    Queue_state& state = state_of(handle_);
    // Notified under the mutex, as the thread it wakes may destroy the queue
    // as soon as the mutex is free.
    std::lock_guard lock(state.mutex);
    if (state.closed)
        return false;
    state.keys.push_back(key);
    state.changed.notify_one();
    return true;
}

Completion_queue::Got Completion_queue::get(std::uint64_t& key, std::uint32_t milliseconds)
{
    Queue_state& state = state_of(handle_);
    std::unique_lock lock(state.mutex);
    auto ready = [&] { return state.closed || !state.keys.empty(); };
    ++state.waiters;
    // Only infinite_wait means no limit; any other value, 0 included, is a timed wait, so 0 checks
    // readiness once and returns.
    if (milliseconds == infinite_wait)
        state.changed.wait(lock, ready);
    else
        state.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    --state.waiters;
    Got got = Got::timed_out;
    // Closed takes precedence over pending keys: once closed, get answers closed even when keys
    // remain, so those are never handed out.
    if (state.closed) {
        got = Got::closed;
    } else if (!state.keys.empty()) {
        key = state.keys.front();
        state.keys.pop_front();
        got = Got::key;
    }
    if (state.closed && state.waiters == 0)
        state.changed.notify_all();  // a destructor may be waiting for the last waiter
    return got;
}

int Completion_queue::waiters() const
{
    Queue_state& state = state_of(handle_);
    std::lock_guard lock(state.mutex);
    return state.waiters;
}

void Completion_queue::close()
{
    Queue_state& state = state_of(handle_);
    std::lock_guard lock(state.mutex);
    state.closed = true;
    state.changed.notify_all();
}

}  // namespace platform
