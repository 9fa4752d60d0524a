#include "camera_device/camera.h"

#include "camera_device/command_channel.h"
#include "camera_device/module_log.h"
#include "kx_module_interface.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

namespace camera_device {

namespace {

// Reads a camera setting as a decimal integer; a failed exchange or a reply
// that is no number keeps the earlier value.
void read_setting(t_camera& camera, const char* name, int& value)
{
    char reply[32];
    if (camera_send_command(camera, name, std::strlen(name) + 1, reply, sizeof reply) != Exchange::answered)
        return;
    int read;
    auto [end, error] = std::from_chars(reply, reply + std::strlen(reply), read);
    if (error == std::errc{})
        value = read;
}

}  // namespace

// Slots are cut by one rule, the camera API's too (cut_slots): behind the
// reply to "arm", one every 2 x width x height bytes (+ 16384 with metadata
// on), in 64 bits, with the geometry the camera reports at arm. A caller that
// announced other frame bytes with "dev_bytes_per_frame" would describe its
// frames by another size than they were cut with: its arm is refused.
int arm(t_camera& camera, void* buffer, int size)
{
    // Nothing of a stopped run may be taken for one of this run.
    if (!camera.drain.wait_drained(stopped_run_limit)) {
        MODULE_LOG("arm() - the camera closes, or its stream went on for %lld s after stop\n",
                   static_cast<long long>(stopped_run_limit.count()));
        return KX_ERROR_SET_DATA;
    }
    // A camera that left (its stream may have ended the wait) gets no run.
    if (!camera_on_bus(camera))
        return KX_ERROR_DEVICE_DISCONNECTED;
    read_setting(camera, "nframes", camera.frames);
    read_setting(camera, "pixel_bit_depth", camera.bit_depth);
    read_setting(camera, "image_width", camera.width);
    read_setting(camera, "image_height", camera.height);

    Frame_geometry geometry{std::max(camera.width, 0), std::max(camera.height, 0)};
    int announced = camera.announced_frame_bytes;
    if (announced != 0 && static_cast<std::uint64_t>(announced) != geometry.frame_bytes()) {
        MODULE_LOG("arm() - dev_bytes_per_frame %d differs from the camera's %llu frame bytes\n", announced,
                   static_cast<unsigned long long>(geometry.frame_bytes()));
        return KX_ERROR_SET_DATA;
    }
    bool metadata = camera.metadata;
    auto reply_bytes = static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(arm_reply_room)));
    Slot_layout layout = cut_slots(static_cast<std::uint8_t*>(buffer), static_cast<std::uint64_t>(std::max(size, 0)),
                                   geometry, metadata);
    if (geometry.pixel_count() == 0 || !camera.slots.arm(layout, geometry, metadata)) {
        MODULE_LOG("arm() - a buffer of %d bytes holds no frame slot of %llu bytes (%d x %d)\n", size,
                   static_cast<unsigned long long>(layout.pitch), camera.width, camera.height);
        return KX_ERROR_SET_DATA;
    }
    if (camera.drain.post_run() &&
        !t_thread_execute(camera.worker, acq_function, reinterpret_cast<std::uint64_t>(&camera))) {
        camera.drain.run_ended();
        camera.slots.retire();
        MODULE_LOG("arm() - t_thread_execute() failed\n");
        return KX_ERROR_SET_DATA;
    }
    return exchange_status(camera, camera_send_command(camera, "arm", 4, buffer, reply_bytes));
}

// The drain begins once the camera has answered (or failed to): only then
// does a quiet stream mean that nothing of the run is on its way.
int stop(t_camera& camera, void* reply, std::size_t reply_size)
{
    camera.slots.stop();
    int status = exchange_status(camera, camera_send_command(camera, "stop", 5, reply, reply_size));
    camera.drain.stopped();
    return status;
}

}  // namespace camera_device
