#include "camera_sdk/callback_lock.h"

namespace camera_sdk {

void Callback_lock::unlock()
{
    {
        std::lock_guard guard(mutex_);
        if (--depth_ > 0)
            return;
        owner_ = {};
    }
    released_.notify_all();
}

void Callback_lock::wake()
{
    { std::lock_guard guard(mutex_); }
    released_.notify_all();
}

Callback_lock& frame_callback_lock()
{
    // Never destroyed: an acquisition thread that closed the SDK from its own
    // callback ends by itself, and may still release the lock while the process exits.
    static auto* lock = new Callback_lock;
    return *lock;
}

}  // namespace camera_sdk
