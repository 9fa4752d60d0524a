// Keeps an arm from handing slots back to the device module while a poll
// still reads the frame it took from them. Polls share it; an arm holds it
// alone, and polls that come while an arm waits wait behind it, so that a
// stream of polls from several threads cannot hold an arm off.
// Thread-safe; meets the SharedMutex requirements of std::shared_lock.
#pragma once

#include <condition_variable>
#include <mutex>

namespace camera_sdk {

class Frame_guard {
public:
    void lock_shared()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !arming_ && arms_waiting_ == 0; });
        ++polls_;
    }
    void unlock_shared()
    {
        std::lock_guard lock(mutex_);
        if (--polls_ == 0)
            changed_.notify_all();
    }
    void lock()
    {
        std::unique_lock lock(mutex_);
        ++arms_waiting_;
        changed_.wait(lock, [&] { return !arming_ && polls_ == 0; });
        --arms_waiting_;
        arming_ = true;
    }
    void unlock()
    {
        std::lock_guard lock(mutex_);
        arming_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int polls_ = 0;
    int arms_waiting_ = 0;
    bool arming_ = false;
};

}  // namespace camera_sdk
