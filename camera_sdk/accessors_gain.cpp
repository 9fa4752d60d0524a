// Gain and black level, each present only when the camera lists it.
#include "camera_sdk/camera_access.h"

using namespace camera_sdk;

namespace {

// Sets a feature's value: 1003 below 0, then 1002 when the camera lacks the feature.
int set_feature_value(void* camera, bool Feature_flags::*feature, const char* command, int value)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (value < 0)
            return invalid_parameter();
        if (!(instance.features.*feature))
            return unsupported();
        // The value goes to command_string as a one-element list of 64-bit integers, and
        // send_set's status is returned as is.
        return send_set(instance, command_string(command, std::vector<std::int64_t>{value}));
    });
}

// Reads a feature's value through get_number after rejecting a null out, then a camera without the
// feature; out is untouched on either error.
int get_feature_value(void* camera, bool Feature_flags::*feature, const char* command, int* out)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!out)
            return invalid_parameter();
        if (!(instance.features.*feature))
            return unsupported();
        return get_number(instance, command, out);
    });
}

}  // namespace

// Gain is read and set with the gain command, gated on features.gain.
KX_CAMERA_API int kx_camera_get_gain(void* camera, int* gain)
{
    return get_feature_value(camera, &Feature_flags::gain, "gain", gain);
}

KX_CAMERA_API int kx_camera_set_gain(void* camera, int gain)
{
    return set_feature_value(camera, &Feature_flags::gain, "gain", gain);
}

KX_CAMERA_API int kx_camera_get_gain_range(void* camera, int* min, int* max)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!min || !max)
            return invalid_parameter();
        // Unlike the black-level range, a camera without gain answers 0 with both bounds set to 0,
        // so callers see an empty range, not an error.
        if (!instance.features.gain) {
            *min = 0;
            *max = 0;
            return 0;
        }
        return get_range(instance, "gain", min, max);
    });
}

KX_CAMERA_API int kx_camera_get_black_level(void* camera, int* black_level)
{
    return get_feature_value(camera, &Feature_flags::blklvl, "blklvl", black_level);
}

KX_CAMERA_API int kx_camera_set_black_level(void* camera, int black_level)
{
    return set_feature_value(camera, &Feature_flags::blklvl, "blklvl", black_level);
}

KX_CAMERA_API int kx_camera_get_black_level_range(void* camera, int* min, int* max)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!min || !max)
            return invalid_parameter();
        // Here a missing feature is an error, unlike the gain range, which answers 0 and 0.
        if (!instance.features.blklvl)
            return unsupported();
        // An answer of 0 has written both bounds.
        if (int status = get_number(instance, "blklvl.min", min))
            return status;
        // The bounds come from two separate queries; when this second one fails, *min already
        // holds the first query's answer.
        return get_number(instance, "blklvl.max", max);
    });
}
