// Opening and closing the SDK.
#include "camera_sdk/acquisition.h"
#include "camera_sdk/camera_registry.h"
#include "camera_sdk/hotplug.h"
#include "camera_sdk/log.h"
#include "camera_sdk/thread_error_block.h"

using namespace camera_sdk;

KX_CAMERA_API int kx_camera_open_sdk(void)
{
    open_sdk_binding();
    reset_thread_error_block();
    allow_connect_disconnect_thread();
    auto open = main_api().kx_open_sdk;
    // Without the device manager there is no module to open.
    int device_status = open ? open() : KX_ERROR_OPEN_MODULE;
    int status = device_status == 0 ? 0 : 1;
    if (status) {
        KX_ERROR("sdk_open command failed with error %d", device_status);
        fail(device_status);
    }
    KX_INFO("Leaving kx_camera_open_sdk");
    return status;
}

KX_CAMERA_API int kx_camera_close_sdk(void)
{
    reset_thread_error_block();
    stop_connect_disconnect_thread_if_started();
    for (auto& camera : unregister_all_cameras())
        close_camera(*camera);
    auto close = main_api().kx_close_sdk;
    int device_status = close ? close() : 0;
    close_sdk_binding();
    if (device_status) {
        fail(device_status);
        return 1;
    }
    return 0;
}
