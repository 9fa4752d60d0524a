// A lock whose wait gives up after a time-out. Built on a mutex and a
// condition variable, which every thread checker understands.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace oru {

// Thread-safe.
class Timed_lock {
public:
    // False when the lock stayed held by another thread for the whole time-out.
    bool lock_for(std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(mutex_);
        if (!released_.wait_for(guard, timeout, [this] { return !held_; })) return false;
        held_ = true;
        return true;
    }

    // Only the holder unlocks. Notified under the mutex: the thread it wakes
    // may destroy the lock as soon as the mutex is free.
    void unlock()
    {
        std::lock_guard guard(mutex_);
        held_ = false;
        released_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

}  // namespace oru
