#include "camera_device/camera.h"

#include "camera_device/command_channel.h"
#include "camera_device/module_log.h"
#include "kx_module_interface.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace camera_device {

namespace {

// What an arm reads of the camera. An arm starts only on settings it read:
// each one answered with a number.
struct Arm_settings {
    int frames = 0;     // "nframes": not used by the module
    int bit_depth = 0;  // not used either: each frame's IFMT tells its format
    Frame_geometry geometry;
};

// Reads a setting as a decimal integer, at least 0: KX_OK; 13 or 14 when the
// exchange failed; 6 when the reply is no such number. That reply's text then
// lies where the reply to "arm" would, for the caller to find the camera's
// error in it.
int read_setting(t_camera& camera, const char* name, int& value, void* reply_room, std::size_t room)
{
    char reply[arm_reply_room];
    Exchange exchanged = camera_send_command(camera, name, std::strlen(name) + 1, reply, sizeof reply);
    if (exchanged != Exchange::answered)
        return exchange_status(camera, exchanged);
    int read = 0;
    auto [end, error] = std::from_chars(reply, reply + std::strlen(reply), read);
    if (error != std::errc{} || read < 0) {
        MODULE_LOG("arm() - the camera answered \"%s\" to %s\n", reply, name);
        copy_text(reply_room, room, reply);
        return KX_ERROR_GET_DATA;
    }
    value = read;
    return KX_OK;
}

int read_settings(t_camera& camera, Arm_settings& settings, void* reply_room, std::size_t room)
{
    const std::pair<const char*, int*> asked[] = {
        {"nframes", &settings.frames},
        {"pixel_bit_depth", &settings.bit_depth},
        {"image_width", &settings.geometry.width},
        {"image_height", &settings.geometry.height},
    };
    for (auto [name, value] : asked) {
        if (int status = read_setting(camera, name, *value, reply_room, room))
            return status;
    }
    return KX_OK;
}

std::optional<Frame_geometry> take_announced_size(t_camera& camera)
{
    std::lock_guard lock(camera.announced_mutex);
    return std::exchange(camera.announced_size, std::nullopt);
}

// The caller reads its buffer by what it announced: the image size it sized
// the buffer by ("dev_image_size", for this arm) and its frame bytes
// ("dev_bytes_per_frame"). Slots of any other size than the camera's own
// would be read past, or never filled.
int check_announced(t_camera& camera, const std::optional<Frame_geometry>& size, const Frame_geometry& geometry)
{
    if (size && *size != geometry) {
        MODULE_LOG("arm() - the caller's image size %d x %d is not the camera's %d x %d\n", size->width,
                   size->height, geometry.width, geometry.height);
        return KX_ERROR_SET_DATA;
    }
    int announced = camera.announced_frame_bytes;
    if (announced != 0 && static_cast<std::uint64_t>(announced) != geometry.frame_bytes()) {
        MODULE_LOG("arm() - dev_bytes_per_frame %d differs from the camera's %llu frame bytes\n", announced,
                   static_cast<unsigned long long>(geometry.frame_bytes()));
        return KX_ERROR_SET_DATA;
    }
    return KX_OK;
}

}  // namespace

// Slots are cut by one rule, the camera API's too (cut_slots): behind the
// reply to "arm", one every 2 x width x height bytes (+ 16384 with metadata
// on), in 64 bits, with the geometry the camera reports at arm, read after
// the wait for the stopped run, just before the camera is armed. An arm whose
// reading failed, or whose caller announced another size, is refused and
// retires the slots: no frame of an earlier run is handed out to a caller
// that reads it by the new size.
int arm(t_camera& camera, void* buffer, int size)
{
    std::optional<Frame_geometry> announced_size = take_announced_size(camera);
    // Nothing of a stopped run may be taken for one of this run.
    if (!camera.drain.wait_drained(stopped_run_limit)) {
        MODULE_LOG("arm() - the camera closes, or its stream went on for %lld s after stop\n",
                   static_cast<long long>(stopped_run_limit.count()));
        return KX_ERROR_SET_DATA;
    }
    // A camera that left (its stream may have ended the wait) gets no run.
    if (!camera_on_bus(camera))
        return KX_ERROR_DEVICE_DISCONNECTED;
    auto reply_bytes = static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(arm_reply_room)));
    Arm_settings settings;
    int status = read_settings(camera, settings, buffer, reply_bytes);
    if (status == KX_OK)
        status = check_announced(camera, announced_size, settings.geometry);
    if (status != KX_OK) {
        camera.slots.retire();
        return status;
    }
    const Frame_geometry& geometry = settings.geometry;
    bool metadata = camera.metadata;
    Slot_layout layout = cut_slots(static_cast<std::uint8_t*>(buffer), static_cast<std::uint64_t>(std::max(size, 0)),
                                   geometry, metadata);
    if (geometry.pixel_count() == 0 || !camera.slots.arm(layout, geometry, metadata)) {
        MODULE_LOG("arm() - a buffer of %d bytes holds no frame slot of %llu bytes (%d x %d)\n", size,
                   static_cast<unsigned long long>(layout.pitch), geometry.width, geometry.height);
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
