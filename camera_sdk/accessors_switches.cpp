// Data rate, status LED, EEP and hot-pixel correction.
#include "camera_sdk/camera_access.h"
#include "camera_sdk/reply_words.h"

using namespace camera_sdk;

namespace {

// Any nonzero value becomes "on", so passing 2 sends "on" just as 1 does.
std::string_view on_off(int on) { return on ? "on" : "off"; }

// 0 when the reply is exactly "off", else 1.
int get_switch(void* camera, const char* command, int* on)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!on)
            return invalid_parameter();
        std::string_view reply;
        if (int status = get_reply(instance, command, reply))
            return status;
        *on = reply == "off" ? 0 : 1;
        return 0;
    });
}

// feature points at a member of Feature_flags. With the default nullptr no check is made, so the
// LED and hot-pixel switches are sent to every camera, while EEP is refused with unsupported()
// unless features.eep is set.
int set_switch(void* camera, const char* command, int on, bool Feature_flags::*feature = nullptr)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (feature && !(instance.features.*feature))
            return unsupported();
        return send_set(instance, command_string(command, {on_off(on)}));
    });
}

// The fixed answer of a support query.
int answer(void* camera, int value, int* out)
{
    // The handle still goes through with_camera, and only then is the fixed value written.
    return with_camera(camera, [&](Camera_instance&) {
        if (!out)
            return invalid_parameter();
        *out = value;
        return 0;
    });
}

}  // namespace

KX_CAMERA_API int kx_camera_get_data_rate(void* camera, int* data_rate)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!data_rate)
            return invalid_parameter();
        // The feature flag is checked before anything is sent, so a camera without fps is never
        // asked.
        if (!instance.features.fps)
            return unsupported();
        int fps = 0;
        if (int status = get_number(instance, "fps", &fps))
            return status;
        auto rate = data_rate_of_fps(fps);
        // An fps value that has no data rate is reported as unsupported rather than passed on.
        if (!rate)
            return unsupported();
        *data_rate = *rate;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_set_data_rate(void* camera, int data_rate)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        auto fps = fps_of_data_rate(data_rate);
        // A data rate with no fps value is refused before any command is sent.
        if (!fps)
            return invalid_parameter();
        return send_set(instance, command_string("fps", std::vector<std::int64_t>{*fps}));
    });
}

KX_CAMERA_API int kx_camera_get_is_data_rate_supported(void* camera, int data_rate, int* supported)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!supported)
            return invalid_parameter();
        *supported = fps_of_data_rate(data_rate) && instance.features.fps ? 1 : 0;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_is_led_on(void* camera, int* is_on)
{
    return get_switch(camera, "statusled", is_on);
}

KX_CAMERA_API int kx_camera_set_is_led_on(void* camera, int is_on)
{
    return set_switch(camera, "statusled", is_on);
}

KX_CAMERA_API int kx_camera_is_led_supported(void* camera, int* supported)
{
    // Gives the same fixed 1 as kx_camera_get_is_led_supported, but only after with_camera has
    // taken the handle.
    return answer(camera, 1, supported);
}

KX_CAMERA_API int kx_camera_get_is_led_supported([[maybe_unused]] void* camera, int* supported)
{
    // Every camera of the family has the LED: the handle is not needed.
    if (!supported)
        return invalid_parameter();
    *supported = 1;
    return 0;
}

KX_CAMERA_API int kx_camera_get_eep_status(void* camera, int* status)
{
    return get_mapped(camera, "eep", eep_status_of, status, &Feature_flags::eep);
}

KX_CAMERA_API int kx_camera_set_is_eep_enabled(void* camera, int enabled)
{
    return set_switch(camera, "eep", enabled, &Feature_flags::eep);
}

KX_CAMERA_API int kx_camera_get_is_eep_supported(void* camera, int* supported)
{
    // The bool features.eep becomes 1 or 0. answer then enters with_camera again with the same
    // handle, this time inside the outer call.
    return with_camera(camera, [&](Camera_instance& instance) { return answer(camera, instance.features.eep, supported); });
}

KX_CAMERA_API int kx_camera_get_is_hot_pixel_correction_enabled(void* camera, int* enabled)
{
    return get_switch(camera, "hot_pixel_correction", enabled);
}

KX_CAMERA_API int kx_camera_set_is_hot_pixel_correction_enabled(void* camera, int enabled)
{
    return set_switch(camera, "hot_pixel_correction", enabled);
}

KX_CAMERA_API int kx_camera_get_hot_pixel_correction_threshold(void* camera, int* threshold)
{
    // The threshold is read as a sub-parameter of the "hot_pixel_correction" command, given as a
    // space-separated second word.
    return get_value(camera, "hot_pixel_correction threshold", threshold);
}

KX_CAMERA_API int kx_camera_set_hot_pixel_correction_threshold(void* camera, int threshold)
{
    return set_values(camera, "hot_pixel_correction threshold", {threshold}, 0);
}

KX_CAMERA_API int kx_camera_get_hot_pixel_correction_threshold_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "hot_pixel_correction", min, max);
}
