// The application's callbacks of one camera with their contexts.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "oru_sdk.h"

namespace oru {

struct Application_callback_set {
    OruCameraControlCallback control = nullptr;
    OruCameraControlCallbackEx control_ex = nullptr;
    void* control_context = nullptr;  // shared by control and control_ex
    OruImageNotificationCallback notification = nullptr;
    void* notification_context = nullptr;
    OruImageCallback image = nullptr;
    void* image_context = nullptr;
    OruTextCommandCallback text_command = nullptr;
    void* text_command_context = nullptr;
    OruScratchPadCallback scratch_pad = nullptr;
    void* scratch_pad_context = nullptr;
};

// Each call runs outside the lock on a copy of the set, so a function is
// always called with the context of the same set. A change returns only once
// the calls that began before it on other threads have returned: the
// application may release a context the change replaced as soon as it returns. A callback may
// itself change callbacks, or stop or close the camera, since calls on the
// changing thread are not waited for; nor are those of a thread destroying
// the owner, which waits for the changing thread's call.
// Thread-safe.
class Application_callbacks {
public:
    template <typename Edit>
    void change(Edit&& edit)
    {
        std::unique_lock lock(m_Lock);
        edit(m_Set);
        const std::uint64_t changed_at = ++m_Generation;
        const std::thread::id self = std::this_thread::get_id();
        m_CallEnded.wait(lock, [&] {
            return std::none_of(m_Calls.begin(), m_Calls.end(), [&](const Call& call) {
                return call.thread != self && call.thread != m_Closing && call.generation < changed_at;
            });
        });
    }

    // Runs use(set) with the set as it is now, counted as a call in progress.
    template <typename Use>
    void call(Use&& use)
    {
        Call_scope scope(*this);
        use(scope.set);
    }

    // The owner is to be destroyed on this thread: changes stop waiting for
    // its calls.
    void closing_on_this_thread()
    {
        std::lock_guard lock(m_Lock);
        m_Closing = std::this_thread::get_id();
        m_CallEnded.notify_all();
    }

    Application_callback_set current() const
    {
        std::lock_guard lock(m_Lock);
        return m_Set;
    }

private:
    struct Call {
        std::thread::id thread;
        std::uint64_t generation;
        bool operator==(const Call&) const = default;
    };

    struct Call_scope {
        explicit Call_scope(Application_callbacks& owner) : owner(owner)
        {
            std::lock_guard lock(owner.m_Lock);
            set = owner.m_Set;
            call = {std::this_thread::get_id(), owner.m_Generation};
            owner.m_Calls.push_back(call);
        }
        // Notified under the lock: the change it wakes may be the last step
        // before the owner is destroyed.
        ~Call_scope()
        {
            std::lock_guard lock(owner.m_Lock);
            owner.m_Calls.erase(std::find(owner.m_Calls.begin(), owner.m_Calls.end(), call));
            owner.m_CallEnded.notify_all();
        }
        Call_scope(const Call_scope&) = delete;
        Call_scope& operator=(const Call_scope&) = delete;

        Application_callbacks& owner;
        Application_callback_set set;
        Call call;
    };

    mutable std::mutex m_Lock;
    std::condition_variable m_CallEnded;
    Application_callback_set m_Set;
    std::uint64_t m_Generation = 0;
    std::vector<Call> m_Calls;  // in progress
    std::thread::id m_Closing;  // no thread until closing_on_this_thread
};

}  // namespace oru
