// Colour and polarisation information.
#include <algorithm>

#include "camera_sdk/camera_access.h"
#include "camera_sdk/reply_words.h"

using namespace camera_sdk;

namespace {

// The matrix is written only when the reply parses; otherwise it answers 6 and the matrix is
// untouched. The exchange runs only after the output pointer is checked.
int get_matrix(void* camera, const char* command, float* matrix)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!matrix)
            return invalid_parameter();
        std::string_view reply;
        if (int status = get_reply(instance, command, reply))
            return status;
        auto values = parse_float_list(reply, KX_CAMERA_MATRIX_SIZE);
        if (!values)
            return unreadable_reply();
        std::copy(values->begin(), values->end(), matrix);
        return 0;
    });
}

}  // namespace

KX_CAMERA_API int kx_camera_get_camera_sensor_type(void* camera, int* sensor_type)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!sensor_type)
            return invalid_parameter();
        // A camera whose discover list lacks "color" answers monochrome without sending any
        // command.
        if (!instance.features.color) {
            *sensor_type = KX_CAMERA_SENSOR_MONOCHROME;
            return 0;
        }
        std::string_view reply;
        if (int status = get_reply(instance, "color", reply))
            return status;
        *sensor_type = sensor_type_of_color(reply);
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_polar_phase(void* camera, int* polar_phase)
{
    // Needs the polar_phase feature, else it answers 1002; the colour filter phase below has no
    // feature check.
    return get_mapped(camera, "polar_phase", polar_phase_of, polar_phase, &Feature_flags::polar_phase);
}

KX_CAMERA_API int kx_camera_get_color_filter_array_phase(void* camera, int* phase)
{
    return get_mapped(camera, "color_filter_phase", color_filter_phase_of, phase);
}

// Both matrix accessors differ only in the command they send.
KX_CAMERA_API int kx_camera_get_default_white_balance_matrix(void* camera, float* matrix)
{
    return get_matrix(camera, "default_white_balance_matrix", matrix);
}

KX_CAMERA_API int kx_camera_get_color_correction_matrix(void* camera, float* matrix)
{
    return get_matrix(camera, "color_correction_matrix", matrix);
}

KX_CAMERA_API int kx_camera_get_camera_color_correction_matrix_output_color_space(void* camera, char* text)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!text)
            return invalid_parameter();
        std::string_view reply;
        if (int status = get_reply(instance, "output_color_space", reply))
            return status;
        // Bounded by KX_CAMERA_COLOR_SPACE_SIZE; a cut reply answers the truncation status with a
        // terminated prefix.
        return copy_text(reply, text, KX_CAMERA_COLOR_SPACE_SIZE);
    });
}
