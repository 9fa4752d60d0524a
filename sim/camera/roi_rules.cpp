/*
 * Checks a region of interest and its binning in a fixed order, returning the first failing rule's
 * text, so a region that breaks several rules gets the range error first.
 */
#include "sim/camera/roi_rules.h"

#include "sim/camera/replies.h"

namespace sim {

std::string_view roi_problem(const Roi& roi, int sensor_width, int sensor_height, int hbin, int vbin) {
    if (roi.x1 < 0 || roi.y1 < 0 || roi.x2 >= sensor_width || roi.y2 >= sensor_height ||
        roi.width() < roi_min_width || roi.height() < roi_min_height)
        return reply::roi_out_of_range;
    if (roi.x1 % 2 != 0 || roi.x2 % 2 != 1 || roi.width() % 4 != 0) return reply::roi_alignment;
    // For example width 8 with hbin 4 divides evenly, but 8 / 4 = 2 is not a multiple of 4, so it
    // is refused.
    if (roi.width() % hbin != 0 || roi.height() % vbin != 0 || roi.width() / hbin % 4 != 0)
        return reply::roi_bin_invalid;
    return {};
}

}  // namespace sim
