#include "camera_device/stream_drain.h"

namespace camera_device {

bool Stream_drain::post_run()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    running_ = true;
    quiet_after_ = stops_;  // a new reader finds nothing of a stopped run in flight
    return true;
}

void Stream_drain::stopped()
{
    std::lock_guard lock(mutex_);
    if (running_)
        ++stops_;
}

bool Stream_drain::wait_drained(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    bool ended = changed_.wait_for(lock, limit, [&] { return closed_ || !running_ || quiet_after_ == stops_; });
    return ended && !closed_;
}

void Stream_drain::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

Stream_drain::Read Stream_drain::begin_read()
{
    std::lock_guard lock(mutex_);
    return {stops_, quiet_after_ != stops_};
}

void Stream_drain::quiet(const Read& read)
{
    std::lock_guard lock(mutex_);
    if (read.stops != stops_ || quiet_after_ == stops_)
        return;  // a stop came while it waited: the quiet began before it
    quiet_after_ = stops_;
    changed_.notify_all();
}

void Stream_drain::run_ended()
{
    std::lock_guard lock(mutex_);
    running_ = false;
    changed_.notify_all();
}

bool Stream_drain::running()
{
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace camera_device
