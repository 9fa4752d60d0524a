// Lets connection events in while the manager is open and makes Close wait for
// the ones under way.
#pragma once

#include <condition_variable>
#include <mutex>

namespace oru {

// Thread-safe.
class Event_gate {
public:
    void open()
    {
        std::lock_guard guard(mutex_);
        open_ = true;
    }

    // False once closed: the event is dropped.
    bool enter()
    {
        std::lock_guard guard(mutex_);
        if (!open_) return false;
        ++in_flight_;
        inside_ = true;
        return true;
    }

    void leave()
    {
        {
            std::lock_guard guard(mutex_);
            --in_flight_;
            inside_ = false;
        }
        left_.notify_all();
    }

    // Closes and waits for events under way; an event that closes the gate
    // from its own callback does not wait for itself.
    void close_and_wait()
    {
        std::unique_lock guard(mutex_);
        open_ = false;
        const int own = inside_ ? 1 : 0;
        left_.wait(guard, [&] { return in_flight_ <= own; });
    }

    // Whether this thread runs an event that entered the gate.
    static bool entered_on_this_thread() { return inside_; }

    // Guards what the events read along with the gate (the application callback).
    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable left_;
    int in_flight_ = 0;
    bool open_ = false;
    static thread_local bool inside_;
};

inline thread_local bool Event_gate::inside_ = false;

}  // namespace oru
