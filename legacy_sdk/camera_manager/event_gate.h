// Lets connection events in while the manager is open and makes Close wait for
// the ones under way, except a close from inside a callback, which waits for
// none (an event under way may be waiting for it): what the events use is
// then let go by the last of them.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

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

    // The last event to leave runs what was left to it.
    void leave()
    {
        std::function<void()> release;
        {
            std::lock_guard guard(mutex_);
            --in_flight_;
            inside_ = false;
            if (in_flight_ == 0) release = std::exchange(release_, nullptr);
        }
        left_.notify_all();
        if (release) release();
    }

    bool is_open()
    {
        std::lock_guard guard(mutex_);
        return open_;
    }

    // Closes and, when asked to, waits for the events under way on other
    // threads; an event that closes the gate from its own callback does not
    // wait for itself. True when no event is under way on another thread.
    bool close(bool wait_for_others)
    {
        {
            std::lock_guard guard(mutex_);
            open_ = false;
        }
        if (wait_for_others) await_others();
        std::lock_guard guard(mutex_);
        return in_flight_ <= (inside_ ? 1 : 0);
    }

    // Returns once no event is under way on another thread.
    void await_others()
    {
        std::unique_lock guard(mutex_);
        const int own = inside_ ? 1 : 0;
        left_.wait(guard, [&] { return in_flight_ <= own; });
    }

    // Runs release now when no event is under way (true), else leaves it to
    // the last event to leave (false).
    bool release_after_events(std::function<void()> release)
    {
        {
            std::lock_guard guard(mutex_);
            if (in_flight_ > 0) {
                if (release_) release = [first = std::move(release_), then = std::move(release)] {
                    first();
                    then();
                };
                release_ = std::move(release);
                return false;
            }
        }
        release();
        return true;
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
    std::function<void()> release_;  // left to the last event under way
    static thread_local bool inside_;
};

inline thread_local bool Event_gate::inside_ = false;

}  // namespace oru
