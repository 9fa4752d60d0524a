#include "camera_device/hotplug_events.h"

namespace camera_device {

void Hotplug_events::clear()
{
    std::lock_guard lock(mutex_);
    pending_.clear();
    released_ = false;
}

bool Hotplug_events::push(bool arrival, const std::string& id)
{
    std::lock_guard lock(mutex_);
    bool room = pending_.size() < limit;
    if (!room)
        pending_.pop_front();
    pending_.push_back((arrival ? "1," : "0,") + id);
    changed_.notify_all();
    return room;
}

void Hotplug_events::release()
{
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

// A release goes first: the listener may be asked to stop, and the events stay
// for the one that listens next.
std::string Hotplug_events::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return released_ || !pending_.empty(); });
    if (released_) {
        released_ = false;
        return {};
    }
    std::string event = std::move(pending_.front());
    pending_.pop_front();
    return event;
}

}  // namespace camera_device
