// The camera behind an opened camera's handle.
// Thread contract: every call on the camera runs inside `calls`, which a close
// shuts and drains before the camera goes; `exchange` serialises command
// exchanges; `control` guards the acquisition fields (armed, arming,
// disarming, closing, buffers, callback, run, overrides, geometry) and is
// held across no command exchange, no wait in the device module and no join
// of the acquisition thread, so that polls and callback changes never wait
// for a camera slow to answer; `frames` keeps an arm from handing slots back
// while a poll reads one (polls during an arm take no frame); the feature
// flags and command list are written at open only; the frame rate and stop
// flag are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/call_gate.h"
#include "camera_sdk/command_layer.h"
#include "camera_sdk/frame_guard.h"
#include "kx_camera_sdk.h"

namespace camera_sdk {

class Acquisition_run;

struct Feature_flags {
    bool color = false;
    bool eep = false;
    bool fps = false;
    bool gain = false;
    bool blklvl = false;
    bool polar_phase = false;
};

struct Camera_instance : std::enable_shared_from_this<Camera_instance> {
    Camera_instance(void* camera_handle, Device_handle* device_handle, std::string id)
        : handle(camera_handle), device(device_handle), device_id(std::move(id))
    {
    }

    Device_target target() { return {device, &exchange}; }

    void* const handle;  // what the application holds
    Device_handle* const device;
    const std::string device_id;
    platform::Call_gate calls;
    std::mutex exchange;

    std::mutex control;
    Frame_guard frames;
    bool armed = false;
    bool arming = false;  // an arm is under way; control is not held while it waits
    bool disarmed_while_arming = false;  // a disarm came meanwhile: the arm ends disarmed
    int disarming = 0;  // disarms sending "stop" now: no arm may begin, lest the stop end its run
    bool may_run = false;  // the last "stop" was not answered with success: the camera may still run
    bool closing = false;  // a close began: no arm may start polls waiting again
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int32_t buffer_size = 0;
    // Buffers the device module may still hold slots of, until the next arm succeeds.
    std::vector<std::unique_ptr<std::uint8_t[]>> retired_buffers;
    std::atomic<std::uint64_t> frame_room{0};  // bytes readable from a frame's start
    kx_camera_frame_available_callback callback = nullptr;
    void* callback_context = nullptr;
    std::atomic<bool> stop{true};
    std::shared_ptr<Acquisition_run> run;
    int width_override = 0;
    int height_override = 0;
    int bit_depth = 0;
    int image_width = 0;
    int image_height = 0;
    int sensor_type = 0;

    std::atomic<double> measured_frame_rate{0.0};

    Feature_flags features;
    std::vector<std::string> commands;
};

}  // namespace camera_sdk
