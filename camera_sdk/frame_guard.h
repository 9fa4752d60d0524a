// Keeps an arm from handing slots back to the device module while a poll
// still reads the frame it took from them. While an arm is under way (its
// wait for the stopped run's stream included) polls take no frame: they wait
// for the arm no longer than they would wait for a frame, and find none.
// Thread-safe. One arm at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace camera_sdk {

class Frame_guard {
public:
    // A poll may take and read a frame: true, and unlock_shared() once it is
    // read. False while an arm is under way.
    bool try_lock_shared()
    {
        std::lock_guard lock(mutex_);
        if (arming_)
            return false;
        ++polls_;
        return true;
    }
    // Until no arm is under way, or `wait` has passed.
    void wait_for_arm(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return !arming_; });
    }
    void unlock_shared()
    {
        std::lock_guard lock(mutex_);
        if (--polls_ == 0)
            changed_.notify_all();
    }
    // An arm begins: polls from now on take no frame; waits for those reading
    // one (the camera is disarmed: none of them waits for a frame to come).
    void lock()
    {
        std::unique_lock lock(mutex_);
        arming_ = true;
        changed_.wait(lock, [&] { return polls_ == 0; });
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
    bool arming_ = false;
};

}  // namespace camera_sdk
