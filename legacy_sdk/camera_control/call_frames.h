// Calls in progress on a camera control that may run the application's
// callbacks on their own thread: the image and event handlers, the
// operations during which the camera-interface library raises events, and
// the takes of images (the scratchpad callback). A callback may destroy the
// control; the control then goes when the last such call on its thread has
// ended, and a destroy from another thread waits for the calls in progress.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace oru {

// Thread-safe.
class Call_frames {
public:
    void enter()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Running.push_back(std::this_thread::get_id());
    }

    // True when a retire left the owner to the calls in progress and this was
    // the last: the caller deletes it. While a retire waits, it deletes.
    bool leave()
    {
        // Notified under the lock: the thread it wakes, or the last call's
        // thread, may delete the owner as soon as the lock is free.
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Running.erase(std::find(m_Running.begin(), m_Running.end(), std::this_thread::get_id()));
        m_Ended.notify_all();
        return m_LeftToCalls && m_Running.empty();
    }

    // The owner is to be destroyed: retired() answers true from now on.
    void announce_retire()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Retired = true;
    }

    // The owner is being destroyed: waits for the calls of other threads.
    // True when it may go now; false when a call on this thread is in
    // progress, which deletes it as it ends.
    bool retire()
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Retired = true;
        const std::thread::id self = std::this_thread::get_id();
        m_Ended.wait(hold, [&] {
            return std::all_of(m_Running.begin(), m_Running.end(), [&](std::thread::id id) { return id == self; });
        });
        m_LeftToCalls = !m_Running.empty();
        return !m_LeftToCalls;
    }

    bool retired() const
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Retired;
    }

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Ended;
    std::vector<std::thread::id> m_Running;
    bool m_Retired = false;
    bool m_LeftToCalls = false;  // the retire returned false
};

}  // namespace oru
