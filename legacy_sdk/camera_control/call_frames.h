// Calls in progress on a camera control: every call of the application, and
// the image and event handlers through which the camera-interface library
// runs the application's callbacks. A destroy waits for the calls of other
// threads, or leaves the control to them: a callback destroying it may not
// wait for a call that waits for that callback (joining its thread, or
// changing callbacks), nor for one on its own thread. The last of them then
// releases the control as it ends.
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
    // the last: the caller releases it. Once, so that calls made while it is
    // being released do not release it again. While a retire waits, it
    // releases the owner.
    bool leave()
    {
        // Notified under the lock: the thread it wakes, or the last call's
        // thread, may delete the owner as soon as the lock is free.
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Running.erase(std::find(m_Running.begin(), m_Running.end(), std::this_thread::get_id()));
        m_Ended.notify_all();
        if (!m_LeftToCalls || !m_Running.empty()) return false;
        m_LeftToCalls = false;
        return true;
    }

    // The owner is to be destroyed: retired() answers true from now on.
    void announce_retire()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Retired = true;
    }

    // The owner is being destroyed: waits for the calls of other threads when
    // asked to. True when it may go now; false when calls are in progress,
    // the last of which releases it as it ends.
    bool retire(bool wait_for_other_threads)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Retired = true;
        const std::thread::id self = std::this_thread::get_id();
        if (wait_for_other_threads)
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
    bool m_LeftToCalls = false;  // the retire returned false and no call has released the owner yet
};

}  // namespace oru
