// The process-wide lock held around every frame callback: recursive, so a
// callback may call back into the API; a thread waiting for it gives up once
// its run is told to stop, so a callback that disarms another camera never
// waits for that camera's thread while the thread waits for the lock.
// Thread-safe.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace camera_sdk {

class Callback_lock {
public:
    // Waits until the calling thread holds the lock (true) or stopped() holds
    // while another thread has it (false).
    template <class Stopped>
    bool lock(Stopped stopped)
    {
        std::unique_lock guard(mutex_);
        auto self = std::this_thread::get_id();
        released_.wait(guard, [&] { return depth_ == 0 || owner_ == self || stopped(); });
        if (depth_ != 0 && owner_ != self)
            return false;
        owner_ = self;
        ++depth_;
        return true;
    }
    void unlock();
    // Makes waiters look at their stop condition again.
    void wake();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    int depth_ = 0;
};

Callback_lock& frame_callback_lock();

}  // namespace camera_sdk
