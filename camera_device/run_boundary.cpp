#include "camera_device/run_boundary.h"

namespace camera_device {

bool Run_boundary::armed()
{
    // A run that showed no count leaves the bound of the runs before it:
    // their frames may still be on their way.
    bool rebased = last_.has_value();
    if (rebased)
        bound_ = last_;
    last_.reset();
    return rebased;
}

bool Run_boundary::asking(Clock::time_point when) const
{
    return bound_ && when - stopped_at_ < stopped_run_limit;
}

void Run_boundary::unrecognised_start(Clock::time_point when)
{
    if (asking(when))
        ++*bound_;
}

bool Run_boundary::present_run(std::optional<std::uint32_t> count, Clock::time_point when)
{
    if (asking(when)) {
        if (!count) {
            ++*bound_;
            return false;
        }
        // No run counts 0 from its start: the earlier run's count went round.
        if (*count == 0 || *count > *bound_) {
            bound_ = count;
            return false;
        }
    }
    // From the present run's first frame on, every frame is its own.
    bound_.reset();
    if (count)
        last_ = count;
    return true;
}

}  // namespace camera_device
