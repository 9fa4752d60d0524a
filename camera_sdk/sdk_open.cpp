// Opening and closing the SDK.
#include "camera_sdk/acquisition.h"
#include "camera_sdk/camera_access.h"
#include "camera_sdk/hotplug.h"
#include "camera_sdk/log.h"
#include "camera_sdk/sdk_calls.h"
#include "camera_sdk/thread_error_block.h"

namespace camera_sdk {

namespace {

int open_sdk()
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

void close_all_cameras()
{
    for (auto& camera : unregister_all_cameras())
        close_camera(*camera);
}

// Nothing is unloaded before every call into the SDK from other threads has
// left; calls made meanwhile are refused. A close that gets no turn leaves the
// SDK to the close under way, which ends it: it answers as a close of a closed SDK.
int close_sdk()
{
    reset_thread_error_block();
    Sdk_close_turn turn;
    if (!turn)
        return 0;
    close_sdk_calls();
    stop_connect_disconnect_thread_if_started();
    close_all_cameras();
    wait_for_sdk_calls();
    close_all_cameras();  // those an open in flight added meanwhile
    auto close = main_api().kx_close_sdk;
    int device_status = close ? close() : 0;
    close_sdk_binding();
    open_sdk_calls();
    if (device_status) {
        fail(device_status);
        return 1;
    }
    return 0;
}

}  // namespace

}  // namespace camera_sdk

using namespace camera_sdk;

KX_CAMERA_API int kx_camera_open_sdk(void)
{
    return guarded(open_sdk);
}

KX_CAMERA_API int kx_camera_close_sdk(void)
{
    return guarded(close_sdk);
}
