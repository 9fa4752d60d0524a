// The simulator's cable rack: every simulated legacy camera by library
// (interface type) and port, whether it is plugged in, the camera counts
// tests force on a library, and the listeners that hear of plugs and unplugs
// on the simulator's event thread (running while anyone listens).
// Thread-safe; no listener is called with the rack's lock held.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "sim/legacy_camera/kx_sim_legacy_link.h"
#include "sim/legacy_camera/legacy_camera.h"

namespace sim::legacy::bus {

// Racks a camera (unplugged) at its library's next port; the port.
int add(const std::shared_ptr<Legacy_camera>& camera);
// Unplugs the camera and takes it off the rack.
void remove(const Legacy_camera* camera);
// False when the camera is not racked or already in that state.
bool plug(const Legacy_camera* camera);
bool unplug(const Legacy_camera* camera);

// Plugged cameras of a library, by port in order.
std::vector<int> plugged_ports(int interface_type);
// The camera on a port, plugged or not; null when there is none.
std::shared_ptr<Legacy_camera> camera_at(int interface_type, int port);

void force_count(int interface_type, std::optional<int> count);
std::optional<int> forced_count(int interface_type);

int listen(int interface_type, kx_sim_legacy_listener listener, void* context);
void unlisten(int id);

}  // namespace sim::legacy::bus
