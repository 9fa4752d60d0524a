// Run from a copy of the SDK: exits 0 when the SDK, opened there, finds the
// simulated camera through its device module, 1 otherwise.
#include "kx_camera_sdk.h"
#include "sim/camera_api/kx_sim_camera.h"

#include <cstdio>

int main()
{
    kx_sim_camera_config config;
    kx_sim_camera_default_config(&config);
    kx_sim_camera* camera = kx_sim_camera_create(&config, nullptr, 0);
    if (!camera || kx_sim_camera_plug(camera) == 0) {
        std::printf("the simulated camera could not be plugged\n");
        return 1;
    }
    char serials[1024] = "";
    int opened = kx_camera_open_sdk();
    int discovered = opened == 0 ? kx_camera_discover_available_cameras(serials, sizeof serials) : -1;
    bool found = discovered == 0 && serials[0] != '\0';
    if (!found)
        std::printf("open %d, discovery %d, no camera: %s\n", opened, discovered, kx_camera_get_last_error());
    kx_camera_close_sdk();
    kx_sim_camera_destroy(camera);
    return found ? 0 : 1;
}
