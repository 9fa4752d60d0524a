// One callback a library hands its events to: called without a lock, so the
// handler may call back into the library, and replaced only once no call of
// the old handler runs (calls on the replacing thread itself excepted), so a
// handler is never called after its owner took it away.
// Thread-safe.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "outside/camera_interface/call_out.h"

namespace camera_interface {

template <class Handler>
class Callback_slot {
public:
    void set(Handler handler, void* context) {
        std::unique_lock lock(mutex_);
        handler_ = handler;
        context_ = context;
        const auto self = std::this_thread::get_id();
        calls_done_.wait(lock, [&] {
            return std::all_of(callers_.begin(), callers_.end(), [&](std::thread::id id) { return id == self; });
        });
    }

    // False when no handler is set.
    template <class Argument>
    bool call(Argument argument) {
        std::unique_lock lock(mutex_);
        if (!handler_) return false;
        const Handler handler = handler_;
        void* const context = context_;
        callers_.push_back(std::this_thread::get_id());
        lock.unlock();
        {
            const Call_out out;
            handler(argument, context);
        }
        lock.lock();
        callers_.erase(std::find(callers_.begin(), callers_.end(), std::this_thread::get_id()));
        calls_done_.notify_all();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable calls_done_;
    Handler handler_ = nullptr;
    void* context_ = nullptr;
    std::vector<std::thread::id> callers_;
};

}  // namespace camera_interface
