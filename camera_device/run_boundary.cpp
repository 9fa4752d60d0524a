#include "camera_device/run_boundary.h"

#include <algorithm>

namespace camera_device {

bool Run_boundary::armed()
{
    // A run that showed no count leaves the bound of the runs before it:
    // their frames may still be on their way.
    bool rebased = last_ != 0;
    if (rebased)
        floor_ = last_ + 1;
    last_ = 0;
    return rebased;
}

bool Run_boundary::asking(Clock::time_point when) const
{
    return floor_ != 0 && when - stopped_at_ < stopped_run_limit;
}

void Run_boundary::unrecognised_start(Clock::time_point when)
{
    if (asking(when))
        ++floor_;
}

bool Run_boundary::present_run(std::optional<std::uint32_t> count, Clock::time_point when)
{
    if (asking(when)) {
        if (!count) {
            ++floor_;
            return false;
        }
        if (*count >= floor_) {
            floor_ = *count + 1;
            return false;
        }
    }
    // From the present run's first frame on, every frame is its own.
    floor_ = 0;
    if (count)
        last_ = std::max(last_, *count);
    return true;
}

}  // namespace camera_device
