/*
 * Maps a last-error code to a printable name. Codes 0 to 17 index a table of ORU_ERROR_* names in
 * code order, 19 has a name of its own, and every other code, 18 included, shares one generic
 * camera-interface name.
 */
#include "camera_control/oru_camera_control.h"

namespace oru {

const char* oru_error_name(std::uint32_t code)
{
    static constexpr const char* names[] = {
        "ORU_NO_ERROR",
        "ORU_ERROR_UNSUPPORTED",
        "ORU_ERROR_PARAMETER_UNSUPPORTED",
        "ORU_ERROR_INVALID_ROI",
        "ORU_ERROR_INVALID_BINNING",
        "ORU_ERROR_INVALID_PARAMETER",
        "ORU_ERROR_INVALID_PARAMETER_SIZE",
        "ORU_ERROR_PARAMETER_UNDERFLOW",
        "ORU_ERROR_PARAMETER_OVERFLOW",
        "ORU_ERROR_CAMERA_COMM_FAILURE",
        "ORU_ERROR_CAMERA_INVALID_DATA",
        "ORU_ERROR_NULL_POINTER_SUPPLIED",
        "ORU_ERROR_CAMERA_INVALID_DATA_SIZE_OR_TYPE",
        "ORU_ERROR_INVALID_NUMBER_OF_IMAGE_BUFFERS",
        "ORU_ERROR_IMAGE_BUFFER_ALLOCATION_FAILURE",
        "ORU_ERROR_TOO_MANY_IMAGE_BUFFERS",
        "ORU_ERROR_INVALID_BINNING_SELECTION",
        "ORU_ERROR_UNKNOWN",
    };
    // The bound comes from the array itself, so a name appended to it widens the range with no
    // other change.
    if (code < sizeof names / sizeof names[0]) return names[code];
    // Codes of the camera-interface library and 19 (colour steps skipped) have no name of their own.
    return code == 19 ? "ORU_ERROR_COLOR_PIPELINE_DEACTIVATED" : "ORU_ERROR_CAMERA_INTERFACE";
}

}  // namespace oru
