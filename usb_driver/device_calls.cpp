/*
 * Counts the calls inside an open device under one mutex. enter admits a call only after opened
 * and before begin_close. wait_until_none blocks until the leave that brings the count to zero
 * notifies.
 */
#include "usb_driver/device_calls.h"

namespace usb {

bool Device_calls::enter()
{
    std::lock_guard lock(mutex_);
    if (!open_)
        return false;
    ++inside_;
    return true;
}

void Device_calls::leave()
{
    std::lock_guard lock(mutex_);
    if (--inside_ == 0)
        left_.notify_all();
}

void Device_calls::opened()
{
    std::lock_guard lock(mutex_);
    open_ = true;
}

void Device_calls::begin_close()
{
    std::lock_guard lock(mutex_);
    open_ = false;
}

void Device_calls::wait_until_none()
{
    std::unique_lock lock(mutex_);
    left_.wait(lock, [&] { return inside_ == 0; });
}

}  // namespace usb
