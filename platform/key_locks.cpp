/*
 * A Hold waits until its name is absent from the shared set and then inserts it; its destructor
 * erases the name and wakes every waiter to recheck its own name.
 */
#include "platform/key_locks.h"

#include <utility>

namespace platform {

Key_locks::Hold::Hold(Key_locks& locks, std::string key) : locks_(locks), key_(std::move(key))
{
    std::unique_lock lock(locks_.mutex_);
    locks_.released_.wait(lock, [&] { return !locks_.held_.contains(key_); });
    locks_.held_.insert(key_);
}

Key_locks::Hold::~Hold()
{
    {
        std::lock_guard lock(locks_.mutex_);
        locks_.held_.erase(key_);
    }
    locks_.released_.notify_all();
}

}  // namespace platform
