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

// The application's code running on this thread as a callback of the SDK
// (of any camera, or the connect callback), marked for as long as a scope
// lives. Such a thread waits for no other thread in the SDK: a thread it
// waited for could be waiting for it, joining its thread (a stop, a close) or
// waiting for its callback to return (a change of callbacks).
class Callback_scope {
public:
    Callback_scope() { ++depth(); }
    ~Callback_scope() { --depth(); }
    Callback_scope(const Callback_scope&) = delete;
    Callback_scope& operator=(const Callback_scope&) = delete;

    static bool inside_callback() { return depth() > 0; }

private:
    static int& depth()
    {
        thread_local int scopes = 0;
        return scopes;
    }
};

// Each call runs outside the lock on a copy of the set, so a function is
// always called with the context of the same set. A change made outside every
// callback returns only once the calls that began before it on other threads
// have returned: the application may release a context the change replaced
// as soon as it returns. A change made inside a callback waits for nothing
// (see Callback_scope): a call on another thread may still use what it
// replaced, until a later change made outside every callback has returned.
// Once closed, no call runs the application's code.
// Thread-safe.
class Application_callbacks {
public:
    template <typename Edit>
    void change(Edit&& edit)
    {
        std::unique_lock lock(m_Lock);
        edit(m_Set);
        const std::uint64_t changed_at = ++m_Generation;
        if (Callback_scope::inside_callback()) return;
        m_CallEnded.wait(lock, [&] {
            return std::none_of(m_Calls.begin(), m_Calls.end(),
                                [&](const Call& call) { return call.generation < changed_at; });
        });
    }

    // Runs use(set) with the set as it is now, counted as a call in progress;
    // nothing once closed.
    template <typename Use>
    void call(Use&& use)
    {
        Call_scope scope(*this);
        if (scope.closed) return;
        const Callback_scope inside;
        use(scope.set);
    }

    // The owner is being destroyed: no callback begins any more.
    void close()
    {
        std::lock_guard lock(m_Lock);
        m_Closed = true;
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
            closed = owner.m_Closed;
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
        bool closed = false;
        Call call;
    };

    mutable std::mutex m_Lock;
    std::condition_variable m_CallEnded;
    Application_callback_set m_Set;
    std::uint64_t m_Generation = 0;
    std::vector<Call> m_Calls;  // in progress
    bool m_Closed = false;
};

}  // namespace oru
