// Image and sensor geometry, pixel size, bit depth, region of interest, binning.
#include <algorithm>
#include <array>
#include <limits>

#include "camera_sdk/camera_access.h"
#include "camera_sdk/reply_words.h"

using namespace camera_sdk;

namespace {

// The first four numbers of a region-of-interest reply; fewer is an unreadable reply.
int get_corners(Camera_instance& camera, const char* command, std::array<int, 4>& corners)
{
    std::string_view reply;
    // A nonzero status from get_reply is passed through unchanged.
    if (int status = get_reply(camera, command, reply))
        return status;
    auto values = parse_int_list(reply);
    // Numbers past the fourth are ignored: a reply of five values copies only the first four.
    if (values.size() < corners.size())
        return unreadable_reply();
    std::copy_n(values.begin(), corners.size(), corners.begin());
    return 0;
}

// One corner of the sensor's largest region, as a size (index 2 width, 3 height).
int get_sensor_extent(void* camera, std::size_t index, int* out)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!out)
            return invalid_parameter();
        std::array<int, 4> corners;
        if (int status = get_corners(instance, "roi.max", corners))
            return status;
        if (corners[index] == std::numeric_limits<int>::max())
            return unreadable_reply();  // the size would not fit the output
        *out = corners[index] + 1;
        return 0;
    });
}

// Answers a length the camera reports in nanometres as micrometres, e.g. 3450 nm gives 3.45; *out
// is written only when get_number succeeds.
int get_micrometres(void* camera, const char* command, double* out)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!out)
            return invalid_parameter();
        double nanometres = 0;
        int status = get_number(instance, command, &nanometres);
        if (status == 0)
            *out = nanometres / 1000.0;
        return status;
    });
}

}  // namespace

// Plain getters and ranges go through get_value and get_value_range with the camera's own command
// name.
KX_CAMERA_API int kx_camera_get_image_width(void* camera, int* width)
{
    return get_value(camera, "image_width", width);
}

KX_CAMERA_API int kx_camera_get_image_height(void* camera, int* height)
{
    return get_value(camera, "image_height", height);
}

KX_CAMERA_API int kx_camera_get_image_width_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "image_width", min, max);
}

KX_CAMERA_API int kx_camera_get_image_height_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "image_height", min, max);
}

// Sensor size comes from the largest region the camera allows, roi.max, read through
// get_sensor_extent.
KX_CAMERA_API int kx_camera_get_sensor_width(void* camera, int* width)
{
    return get_sensor_extent(camera, 2, width);
}

KX_CAMERA_API int kx_camera_get_sensor_height(void* camera, int* height)
{
    return get_sensor_extent(camera, 3, height);
}

KX_CAMERA_API int kx_camera_get_sensor_pixel_size_bytes(void* camera, int* bytes)
{
    return get_value(camera, "pixel_size", bytes);
}

KX_CAMERA_API int kx_camera_get_sensor_pixel_width(void* camera, double* width)
{
    return get_micrometres(camera, "pixel_width_nm", width);
}

KX_CAMERA_API int kx_camera_get_sensor_pixel_height(void* camera, double* height)
{
    return get_micrometres(camera, "pixel_height_nm", height);
}

KX_CAMERA_API int kx_camera_get_bit_depth(void* camera, int* bit_depth)
{
    return get_value(camera, "pixel_bit_depth", bit_depth);
}

KX_CAMERA_API int kx_camera_get_roi(void* camera, int* upper_left_x, int* upper_left_y, int* lower_right_x,
                                    int* lower_right_y)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!upper_left_x || !upper_left_y || !lower_right_x || !lower_right_y)
            return invalid_parameter();
        std::array<int, 4> corners;
        // The outputs are written only after get_corners succeeded, so a failed query leaves all
        // four untouched.
        if (int status = get_corners(instance, "roi", corners))
            return status;
        *upper_left_x = corners[0];
        *upper_left_y = corners[1];
        *lower_right_x = corners[2];
        *lower_right_y = corners[3];
        return 0;
    });
}

KX_CAMERA_API int kx_camera_set_roi(void* camera, int upper_left_x, int upper_left_y, int lower_right_x,
                                    int lower_right_y)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        // Upper-left corners may be 0, but lower-right ones must be at least 1.
        if (upper_left_x < 0 || upper_left_y < 0 || lower_right_x < 1 || lower_right_y < 1)
            return invalid_parameter();
        // The corners go as one command in the order upper-left x, y, lower-right x, y, the same
        // order get_corners reads from a roi reply.
        return send_set(instance, command_string("roi", {upper_left_x, upper_left_y, lower_right_x, lower_right_y}));
    });
}

KX_CAMERA_API int kx_camera_get_roi_range(void* camera, int* upper_left_x_min, int* upper_left_y_min,
                                          int* lower_right_x_min, int* lower_right_y_min, int* upper_left_x_max,
                                          int* upper_left_y_max, int* lower_right_x_max, int* lower_right_y_max)
{
    // Outputs are gathered into one array so that one loop rejects any null pointer and another
    // fills all eight in order.
    std::array<int*, 8> outputs = {upper_left_x_min, upper_left_y_min, lower_right_x_min, lower_right_y_min,
                                   upper_left_x_max, upper_left_y_max, lower_right_x_max, lower_right_y_max};
    return with_camera(camera, [&](Camera_instance& instance) {
        for (auto* output : outputs) {
            if (!output)
                return invalid_parameter();
        }
        std::array<int, 4> min, max;
        if (int status = get_corners(instance, "roi.min", min))
            return status;
        if (int status = get_corners(instance, "roi.max", max))
            return status;
        // roi_range turns the smallest and largest corner sets into eight bounds in the outputs'
        // order; an empty answer is reported as an unreadable reply.
        auto range = roi_range(min, max);
        if (!range)
            return unreadable_reply();
        // Nothing is written until both queries and roi_range have succeeded, so a failure leaves
        // all eight outputs as they were.
        for (std::size_t i = 0; i < outputs.size(); ++i)
            *outputs[i] = (*range)[i];
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_binx(void* camera, int* binx)
{
    // Horizontal binning uses the hbin command and vertical binning uses vbin; setters send a
    // one-value list.
    return get_value(camera, "hbin", binx);
}

KX_CAMERA_API int kx_camera_set_binx(void* camera, int binx)
{
    return set_values(camera, "hbin", {binx}, 1);
}

KX_CAMERA_API int kx_camera_get_binx_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "hbin", min, max);
}

KX_CAMERA_API int kx_camera_get_biny(void* camera, int* biny)
{
    return get_value(camera, "vbin", biny);
}

KX_CAMERA_API int kx_camera_set_biny(void* camera, int biny)
{
    return set_values(camera, "vbin", {biny}, 1);
}

KX_CAMERA_API int kx_camera_get_biny_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "vbin", min, max);
}
