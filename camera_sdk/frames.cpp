// Frame delivery settings and polling.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>

#include "camera_sdk/camera_access.h"
#include "camera_sdk/frame_layout.h"
#include "camera_sdk/log.h"
#include "camera_sdk/thread_error_block.h"

using namespace camera_sdk;

namespace {

// The device module's poll time-out, read without the camera's command
// exchange (no command goes to the camera for it).
std::chrono::milliseconds poll_timeout(Camera_instance& camera)
{
    // The size passed is one less than the buffer, so the zeroed last byte keeps the text
    // NUL-terminated.
    char text[32] = {};
    auto get = main_api().kx_get_data;
    int milliseconds = 0;
    if (get && get(camera.device, "image_poll_timeout_ms", text, sizeof text - 1) == 0)
        milliseconds = parse_leading_int32(text).value_or(0);
    return std::chrono::milliseconds(std::max(milliseconds, 0));
}

}  // namespace

KX_CAMERA_API int kx_camera_get_is_armed(void* camera, int* is_armed)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!is_armed)
            return invalid_parameter();
        // Read under the control lock so the flag is consistent with the arm and disarm paths that
        // change it.
        std::lock_guard lock(instance.control);
        *is_armed = instance.armed ? 1 : 0;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_set_frame_available_callback(void* camera, kx_camera_frame_available_callback callback,
                                                         void* context)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        std::lock_guard lock(instance.control);
        // Refused during arming and while armed, so the callback and its context stay fixed for a
        // whole acquisition.
        if (instance.armed || instance.arming)
            return invalid_operation();
        instance.callback = callback;
        instance.callback_context = context;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_frame_available_callback(void* camera, kx_camera_frame_available_callback* callback)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!callback)
            return invalid_parameter();
        std::lock_guard lock(instance.control);
        *callback = instance.callback;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_pending_frame_or_null(void* camera, unsigned short** image, int* frame_count,
                                                      unsigned char** metadata, int* metadata_size)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!image || !frame_count || !metadata || !metadata_size)
            return invalid_parameter();
        {
            std::lock_guard lock(instance.control);
            // Polling is refused while a frame-available callback is set. Only the check holds the
            // lock, which is released before the poll.
            if (instance.callback)
                return invalid_operation();
        }
        Pending_frame_info info;
        // The frame is read before the call returns: no arm may hand its slot back meanwhile.
        if (instance.frames.try_lock_shared()) {
            // Adopts the share that try_lock_shared took, so unlock_shared runs on every exit,
            // including the early failure return below.
            std::shared_lock reading(instance.frames, std::adopt_lock);
            void* frame = nullptr;
            auto poll = main_api().kx_get_data;
            int status =
                poll ? poll(instance.device, "image_poll", &frame, sizeof frame) : KX_ERROR_MEMORY_DEALLOCATE;
            // On failure the caller's output pointers are left as they were.
            if (status)
                return fail(status);
            // A successful poll with no frame returns 0 with a null image and zero counts. Tags
            // are read only within frame_room, never the whole slot.
            if (frame)
                info = read_image_metadata(static_cast<std::uint8_t*>(frame), instance.frame_room.load());
        } else {
            // While an arm is under way, waits no longer than one poll time-out, then reports no
            // frame with status 0.
            instance.frames.wait_for_arm(poll_timeout(instance));  // then still no frame
        }
        *image = info.image;
        *frame_count = info.frame_count;
        *metadata = info.metadata;
        *metadata_size = info.metadata_size;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_image_poll_timeout(void* camera, int* milliseconds)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!milliseconds)
            return invalid_parameter();
        // Unlike poll_timeout above, this read goes through get_number.
        return get_number(instance, "image_poll_timeout_ms", milliseconds);
    });
}

KX_CAMERA_API int kx_camera_set_image_poll_timeout(void* camera, int milliseconds)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        char text[256];
        // An int has at most 11 characters, so the copy and its terminator fit the 256-byte
        // buffer.
        auto value = decimal(milliseconds);
        value.copy(text, value.size());
        text[value.size()] = '\0';
        return send_set_command_internal(instance.target(), "image_poll_timeout_ms", text, sizeof text);
    });
}

KX_CAMERA_API int _set_image_size_overrides(void* camera, int width, int height)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        // Non-positive sizes are refused. Accepted values are stored under the control lock.
        if (width < 1 || height < 1)
            return invalid_parameter();
        std::lock_guard lock(instance.control);
        instance.width_override = width;
        instance.height_override = height;
        return 0;
    });
}
