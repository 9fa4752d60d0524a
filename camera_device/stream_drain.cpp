/*
 * Tracks, under one mutex, whether an acquisition run is posted and whether a stopped run's stream
 * is still draining. The acquisition thread reports each unit and each empty read. wait_drained
 * wakes when the quiet time has passed with the device asked for data, when the run ends, or when
 * the camera closes. quiet_since_ restarts on each discarded unit and on each unasked read, so
 * only read_timed_out ends a drain.
 */
#include "camera_device/stream_drain.h"

#include <algorithm>

namespace camera_device {

bool Stream_drain::post_run()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    running_ = true;
    draining_ = false;  // a new reader finds nothing of a stopped run in flight
    return true;
}

void Stream_drain::stopped()
{
    std::lock_guard lock(mutex_);
    // With no run reading, nothing can still arrive, so no drain starts.
    if (!running_)
        return;
    draining_ = true;
    quiet_since_ = Clock::now();
}

bool Stream_drain::wait_drained(Clock::duration limit)
{
    std::unique_lock lock(mutex_);
    bool ended = changed_.wait_for(lock, limit, [&] { return closed_ || !running_ || !draining_; });
    // A close counts as failure even when the drain also ended, since closed_ is checked after the
    // predicate held.
    return ended && !closed_;
}

void Stream_drain::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool Stream_drain::running()
{
    std::lock_guard lock(mutex_);
    return running_;
}

Stream_drain::Clock::duration Stream_drain::read_wait()
{
    std::lock_guard lock(mutex_);
    if (!draining_)
        return quiet_time_;
    // Example: a quiet time of 100 ms and a last unit 30 ms ago give a 70 ms wait. The 1 ms floor
    // keeps an overdue drain from asking for a zero or negative wait.
    return std::max<Clock::duration>(quiet_since_ + quiet_time_ - Clock::now(), std::chrono::milliseconds(1));
}

bool Stream_drain::discards_unit()
{
    std::lock_guard lock(mutex_);
    if (draining_)
        quiet_since_ = Clock::now();
    return draining_;
}

void Stream_drain::read_timed_out()
{
    std::lock_guard lock(mutex_);
    // A time-out counts only once the whole quiet time has passed since quiet_since_; an earlier
    // one leaves the drain going.
    if (!draining_ || Clock::now() - quiet_since_ < quiet_time_)
        return;
    draining_ = false;
    changed_.notify_all();
}

void Stream_drain::read_not_asked()
{
    std::lock_guard lock(mutex_);
    if (draining_)
        quiet_since_ = Clock::now();
}

void Stream_drain::run_ended()
{
    std::lock_guard lock(mutex_);
    running_ = false;
    changed_.notify_all();
}

}  // namespace camera_device
