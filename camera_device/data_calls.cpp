#include "camera_device/data_calls.h"

#include "camera_device/camera.h"
#include "camera_device/command_channel.h"
#include "camera_device/hotplug.h"
#include "camera_device/transport.h"
#include "kx_module_interface.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace camera_device {

namespace {

constexpr std::size_t set_reply_limit = 128;

std::size_t room(int size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

// A value text that need not be NUL-terminated within its size.
std::string_view value_text(const void* value, int size)
{
    if (!value)
        return {};
    const char* text = static_cast<const char*>(value);
    return {text, strnlen(text, room(size))};
}

// A binary value for the module itself, 32-bit integers: kept, and never
// overwritten by a reply. False when the caller gave fewer bytes.
template <std::size_t count>
bool binary_value(const void* value, int size, std::int32_t (&out)[count])
{
    if (!value || room(size) < sizeof out)
        return false;
    std::memcpy(out, value, sizeof out);
    return true;
}

void write_slot(void* out, std::uint64_t slot) { std::memcpy(out, &slot, sizeof slot); }

// A failed exchange is a failure: 14 when the camera has left, 13 otherwise.
int forward(t_camera& camera, const char* name, void* reply, std::size_t reply_size)
{
    return exchange_status(camera, camera_send_command(camera, name, std::strlen(name) + 1, reply, reply_size));
}

// The camera left the bus and no frame comes any more: its acquisition has
// read the last frame sent before, or takes no frame (stopped). A poll then
// fails as a command does.
bool stream_gone(t_camera& camera)
{
    return (!camera.drain.running() || !camera.slots.accepting()) && !camera_on_bus(camera);
}

// Null camera, no transport or null name: 1.
int check_call(const t_camera* camera, const char* name)
{
    return camera && transport() && name ? KX_OK : KX_ERROR_MEMORY_DEALLOCATE;
}

}  // namespace

int get_data(void* handle, const char* name, void* out, int size)
{
    auto* camera = static_cast<t_camera*>(handle);
    if (int status = check_call(camera, name))
        return status;
    platform::Gate_call call(camera->calls);
    if (!call)
        return KX_ERROR_OPEN_DEVICE;
    std::string_view n = name;
    if (n == "image_poll_timeout_ms") {
        copy_text(out, room(size), std::to_string(camera->poll_timeout_ms.load()).c_str());
    } else if (n == "image_poll" || n == "image_wait_per_frame") {
        if (!out)
            return KX_ERROR_GET_DATA;
        std::uint64_t slot = n == "image_poll"
                                 ? camera->slots.poll_frame(static_cast<std::uint32_t>(camera->poll_timeout_ms.load()))
                                 : camera->slots.wait_frame();
        if (!slot && n == "image_poll" && stream_gone(*camera))
            return KX_ERROR_DEVICE_DISCONNECTED;
        if (slot || n == "image_poll")
            write_slot(out, slot);
    } else if (n == "usb_speed") {
        char speed[16] = {};
        transport()->dev_ioctl(camera->device, DEV_CHANNEL_COMM, DEV_IOCTL_USB_SPEED, nullptr, 0, speed,
                               sizeof speed - 1);
        copy_text(out, room(size), speed);
    } else if (n == "image_metadata") {
        copy_text(out, room(size), "on");
    } else {
        if (out)
            std::memset(out, 0, room(size));
        return forward(*camera, name, out, room(size));
    }
    return KX_OK;
}

int set_data(void* handle, const char* name, void* value, int size)
{
    auto* camera = static_cast<t_camera*>(handle);
    if (int status = check_call(camera, name))
        return status;
    platform::Gate_call call(camera->calls);
    if (!call)
        return KX_ERROR_MEMORY_DEALLOCATE;
    std::string_view n = name;
    if (n == "image_poll_timeout_ms") {
        auto text = value_text(value, size);
        int milliseconds = 0;
        std::from_chars(text.data(), text.data() + text.size(), milliseconds);
        camera->poll_timeout_ms = std::max(milliseconds, 0);
        return KX_OK;
    }
    if (n == "arm")
        return arm(*camera, value, size);
    if (n == "closing") {
        // The caller is about to close the camera: every wait on it ends at
        // once (an arm's wait for a stopped run's stream among them), polls
        // find no frame and arms fail, now and from then on.
        camera->slots.close();
        camera->drain.close();
        return KX_OK;
    }
    if (n == "retire") {
        // The caller gives up the run of its last arm: nothing more is
        // written into its buffer or taken from it (the camera is not told).
        camera->slots.retire();
        return KX_OK;
    }
    if (n == "image_metadata") {
        camera->metadata = value_text(value, size) == "on";
        return KX_OK;
    }
    if (n == "dev_bytes_per_frame") {
        std::int32_t bytes[1];
        if (!binary_value(value, size, bytes))
            return KX_ERROR_SET_DATA;
        camera->announced_frame_bytes = bytes[0];
        return KX_OK;
    }
    if (n == "dev_image_size") {
        std::int32_t width_height[2];
        if (!binary_value(value, size, width_height))
            return KX_ERROR_SET_DATA;
        std::lock_guard lock(camera->announced_mutex);
        camera->announced_size = Frame_geometry{width_height[0], width_height[1]};
        return KX_OK;
    }
    std::size_t reply_size = std::min(room(size), set_reply_limit);
    if (n == "stop")
        return stop(*camera, value, reply_size);
    return forward(*camera, name, value, reply_size);
}

int get_module_data(const char* name, void* out, int size)
{
    std::string_view n = name ? name : "";
    if (n == "version") {
        if (!out)
            return KX_ERROR_MEMORY_DEALLOCATE;
        copy_text(out, room(size), "1.2.0.0_CC_VERSION");
    } else if (n == "connect_disconnect") {
        wait_connect_disconnect(static_cast<char*>(out), size);
    }
    return KX_OK;
}

int set_module_data(const char* name, void*, int)
{
    if (name && std::string_view(name) == "connect_disconnect_release")
        release_connect_disconnect();
    return KX_OK;
}

}  // namespace camera_device
