#include "platform/call_gate.h"

namespace platform {

bool Call_gate::enter()
{
    std::lock_guard lock(mutex_);
    if (closing_)
        return false;
    ++inside_;
    return true;
}

// Wakes under the lock: once a waiter sees no call inside, what holds the gate may go.
void Call_gate::leave()
{
    std::lock_guard lock(mutex_);
    --inside_;
    left_.notify_all();
}

void Call_gate::close()
{
    std::lock_guard lock(mutex_);
    closing_ = true;
}

void Call_gate::wait_for_calls(int own)
{
    std::unique_lock lock(mutex_);
    left_.wait(lock, [&] { return inside_ <= own; });
}

void Call_gate::open()
{
    std::lock_guard lock(mutex_);
    closing_ = false;
}

}  // namespace platform
