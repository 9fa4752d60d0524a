// The camera's bus and the hardware options this camera family does not have.
#include "camera_sdk/camera_access.h"
#include "camera_sdk/reply_words.h"

using namespace camera_sdk;

namespace {

// Cooling, NIR boost and taps: one answer for the three options.
int get_is_option_supported(void* camera, int* supported)
{
    // The instance goes unused: the lambda only checks the pointer and writes 0, so each of the
    // cooling, NIR boost and taps queries reports the option as absent for every camera.
    return with_camera(camera, [&](Camera_instance&) {
        if (!supported)
            return invalid_parameter();
        *supported = 0;
        return 0;
    });
}

}  // namespace

KX_CAMERA_API int kx_camera_get_usb_port_type(void* camera, int* usb_port_type)
{
    // get_mapped queries "usb_speed" and converts the reply with usb_port_type_of.
    return get_mapped(camera, "usb_speed", usb_port_type_of, usb_port_type);
}

KX_CAMERA_API int kx_camera_get_communication_interface(void* camera, int* communication_interface)
{
    // Every camera of the family answers USB, so no command is sent to the camera.
    return with_camera(camera, [&](Camera_instance&) {
        if (!communication_interface)
            return invalid_parameter();
        *communication_interface = KX_CAMERA_COMMUNICATION_USB;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_is_cooling_supported(void* camera, int* supported)
{
    return get_is_option_supported(camera, supported);
}

KX_CAMERA_API int kx_camera_get_is_nir_boost_supported(void* camera, int* supported)
{
    return get_is_option_supported(camera, supported);
}

KX_CAMERA_API int kx_camera_get_is_taps_supported(void* camera, int* supported)
{
    return get_is_option_supported(camera, supported);
}
