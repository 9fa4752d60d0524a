// Defaults and validity of a simulated legacy camera's configuration.
#pragma once

#include <string>

#include "sim/legacy_camera/kx_sim_legacy_camera.h"

namespace sim::legacy {

// kx_sim_legacy_camera_default_config's camera.
kx_sim_legacy_camera_config default_config(int interface_type);

// Why the configuration cannot make a camera; empty when it can.
std::string config_problem(const kx_sim_legacy_camera_config& config);

// Bytes the factory tap-balance tables need in flash (directory included).
int factory_tables_size(const kx_sim_legacy_camera_config& config);

}  // namespace sim::legacy
