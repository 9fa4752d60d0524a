// Stopping and closing a camera, shared by disarm, camera close and SDK close.
#pragma once

#include "camera_sdk/camera_instance.h"

namespace camera_sdk {

// Sends "stop" and ends the acquisition thread (joined, or left to end by itself
// when called from it). Answers the status of "stop".
int disarm_camera(Camera_instance& camera);

// Disarms when armed and closes the device; the record is freed when the last
// call holding it returns.
int close_camera(Camera_instance& camera);

}  // namespace camera_sdk
