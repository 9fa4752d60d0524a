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

// Never destroyed: a thread left to end by itself may still use it while the
// process exits.
Callback_lock& frame_callback_lock()
{
    static Callback_lock* lock = new Callback_lock;
    return *lock;
}

}  // namespace camera_sdk
