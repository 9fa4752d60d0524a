// Stopping and closing a camera, shared by disarm, camera close and SDK close.
#pragma once

#include <memory>

#include "camera_sdk/camera_instance.h"

namespace camera_sdk {

// Sends "stop" and takes the acquisition run out of the camera: the caller
// finishes it (joins its thread) once it no longer holds the camera's calls,
// since a close waiting for those may be running on that very thread. No
// lock of the camera is held while the camera answers, and it is disarmed
// afterwards whatever it answered. Answers the status of "stop".
int stop_acquisition(Camera_instance& camera, std::shared_ptr<Acquisition_run>& run);

// stop_acquisition, then the run finished (joined, or left to end by itself
// when called from it).
int disarm_camera(Camera_instance& camera);

// For a camera already out of the registry: refuses new calls and arms on it,
// disarms when armed (which ends the polls waiting for frames), waits for the
// calls inside and closes the device. The record is freed
// when the last thread holding it lets go.
int close_camera(Camera_instance& camera);

}  // namespace camera_sdk
