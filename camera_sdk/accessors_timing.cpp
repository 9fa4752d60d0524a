// Exposure, frame and readout time, frames per trigger.
#include "camera_sdk/camera_access.h"

using namespace camera_sdk;

KX_CAMERA_API int kx_camera_get_exposure_time(void* camera, long long* exposure)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!exposure)
            return invalid_parameter();
        std::int64_t value = 0;
        int status = get_number(instance, "exp", &value);
        // The value is read into a std::int64_t first, and *exposure is written only on success,
        // so a failed read leaves the caller's variable unchanged.
        if (status == 0)
            *exposure = value;
        return status;
    });
}

KX_CAMERA_API int kx_camera_set_exposure_time(void* camera, long long exposure)
{
    return set_values(camera, "exp", {exposure}, 0);
}

KX_CAMERA_API int kx_camera_get_exposure_time_range(void* camera, long long* min, long long* max)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!min || !max)
            return invalid_parameter();
        std::int64_t low = 0, high = 0;
        int status = get_range(instance, "exp", &low, &high);
        // Both outputs are written together and only when get_range succeeds, so a failure never
        // leaves one bound updated and the other stale.
        if (status == 0) {
            *min = low;
            *max = high;
        }
        return status;
    });
}

KX_CAMERA_API int kx_camera_get_frame_time(void* camera, int* frame_time)
{
    return get_value(camera, "frametime", frame_time);
}

KX_CAMERA_API int kx_camera_get_sensor_readout_time(void* camera, int* readout_time)
{
    return get_value(camera, "sensor_readout_time", readout_time);
}

KX_CAMERA_API int kx_camera_get_frames_per_trigger_zero_for_unlimited(void* camera, int* frames)
{
    return get_value(camera, "nframes", frames);
}

KX_CAMERA_API int kx_camera_set_frames_per_trigger_zero_for_unlimited(void* camera, unsigned int frames)
{
    return set_values(camera, "nframes", {frames}, 0);
}

KX_CAMERA_API int kx_camera_get_frames_per_trigger_range(void* camera, unsigned int* min, unsigned int* max)
{
    // The range goes into unsigned outputs, while the matching getter writes an int.
    return get_value_range(camera, "nframes", min, max);
}
