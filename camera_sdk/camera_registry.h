// The cameras open in this process, by handle. Thread-safe.
// A handle is the address of a small record that begins with the camera's
// device handle; records are never reused, so a closed handle never finds a
// camera opened later. A call holds its camera through the shared pointer, so
// closing the camera on another thread never frees a record still in use.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "camera_sdk/camera_instance.h"

namespace camera_sdk {

// A new handle for a camera on the device (not yet registered).
void* new_camera_handle(Device_handle* device);
void register_camera(std::shared_ptr<Camera_instance> camera);
// Null for a handle that is not (or no longer) an open camera.
std::shared_ptr<Camera_instance> find_camera(void* handle);
// Takes the camera out; later calls with its handle find nothing.
std::shared_ptr<Camera_instance> unregister_camera(void* handle);
std::vector<std::shared_ptr<Camera_instance>> unregister_all_cameras();
bool is_device_open(std::string_view device_id);

}  // namespace camera_sdk
