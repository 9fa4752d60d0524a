// Which run a frame belongs to, told by its count, around an arm. The camera
// counts each run's frames from 1 up, its 32-bit count going on from the top
// to 0, and a stopped run's frames still on their way come before any of the
// next run's. So after an arm, until the new run's first frame, a frame whose
// count is above the stopped run's last seen, or 0, may be the stopped run's
// (it is taken to be, and its count becomes that last one), and any other is
// the new run's. A frame start whose count cannot be read, if the stopped
// run's, puts that run's last count one higher still (from the top to 0), and
// so does a frame whose start was not recognised. A stopped run none of whose
// counts was seen keeps the bound of the runs before it (their frames, still
// on their way, come before its own); without any, the counts tell nothing.
// Frames of a stopped run come within stopped_run_limit of its stop: after
// that the counts are not asked.
// Not thread-safe: the frame slots hold it under their lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace camera_device {

// How long after a stop the stopped run's frames may still come; an arm waits
// no longer for its stream to end.
constexpr std::chrono::seconds stopped_run_limit{5};

class Run_boundary {
public:
    using Clock = std::chrono::steady_clock;

    // The present run was stopped.
    void stopped(Clock::time_point when) { stopped_at_ = when; }
    // A new run begins and becomes the present one: true when the bound is
    // now the run that was present until then.
    bool armed();
    // A frame started at `when` with its count (none: unreadable): true when it
    // is the present run's, false when it is taken for an earlier run's.
    bool present_run(std::optional<std::uint32_t> count, Clock::time_point when);
    // A frame whose start was not recognised came at `when`: as a frame start
    // whose count cannot be read, but it is never taken for the present run's first.
    void unrecognised_start(Clock::time_point when);

private:
    bool asking(Clock::time_point when) const;

    std::optional<std::uint32_t> last_;   // the last count seen of the present run
    std::optional<std::uint32_t> bound_;  // an earlier run's last count; none: counts are not asked
    Clock::time_point stopped_at_;
};

}  // namespace camera_device
