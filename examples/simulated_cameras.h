// The simulated cameras the demo plugs in when no camera is attached: a
// monochrome camera with 12-bit packed pixels and a Bayer colour camera, both
// paced at 10 frames per second.
#pragma once

#include "sim/camera_api/kx_sim_camera.h"

#include <string>
#include <vector>

struct Simulated_camera {
    std::string serial_number;
    kx_sim_camera* camera;
};

// Plugs the cameras in; they stay until unplug_simulated_cameras.
std::vector<Simulated_camera> plug_simulated_cameras();
void unplug_simulated_cameras(const std::vector<Simulated_camera>& cameras);
