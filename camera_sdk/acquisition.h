// Stopping and closing a camera, shared by disarm, camera close and SDK close.
#pragma once

#include <memory>

#include "camera_sdk/camera_instance.h"

namespace camera_sdk {

// Sends "stop" and takes the acquisition run out of the camera: the caller
// ends the disarm with end_disarm once it no longer holds the camera's calls,
// since a close waiting for those may be running on that very thread. No
// lock of the camera is held while the camera answers, and it is disarmed
// afterwards whatever it answered. Answers the status of "stop". Arms answer
// 1004 until end_disarm, lest the stopped run's thread take a frame of theirs.
int stop_acquisition(Camera_instance& camera, std::shared_ptr<Acquisition_run>& run);

// Finishes the run stop_acquisition took out (joined, or left to end by
// itself when called from it) and lets arms begin again.
void end_disarm(Camera_instance& camera, const std::shared_ptr<Acquisition_run>& run);

// stop_acquisition, then end_disarm.
int disarm_camera(Camera_instance& camera);

// For a camera already out of the registry: refuses new calls and arms on it,
// stops it when armed (which ends the polls waiting for frames), waits for the
// calls inside and closes the device. The acquisition run is taken out as by
// stop_acquisition: a caller inside the SDK's calls finishes it once outside
// them, since a close of the SDK made from the run's callback waits for those.
// The record is freed when the last thread holding it lets go.
int close_camera(Camera_instance& camera, std::shared_ptr<Acquisition_run>& run);

// close_camera, then the run finished.
int close_camera(Camera_instance& camera);

}  // namespace camera_sdk
