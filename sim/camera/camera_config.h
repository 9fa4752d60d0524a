// Defaults and validity of a simulated camera's configuration.
#pragma once

#include <string>

#include "sim/camera/kx_sim_camera_config.h"

namespace sim {

// A 2048 x 2048 16-bit monochrome camera without optional features, streaming
// as fast as the reader takes frames, on USB 3.0; paced, it would buffer 4 frames.
kx_sim_camera_config default_camera_config();

// Why the configuration cannot make a camera; empty when it can.
std::string config_problem(const kx_sim_camera_config& config);

}  // namespace sim
