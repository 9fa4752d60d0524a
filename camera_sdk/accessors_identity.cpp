// Identity: frame rate measured, model, name, serial number, firmware version.
#include "camera_sdk/camera_access.h"
#include "camera_sdk/thread_error_block.h"

using namespace camera_sdk;

namespace {

// Copies a text reply into the caller's buffer with copy_text after rejecting a null buffer or a
// size below 1. A failed query returns before the buffer is touched.
int get_text(void* camera, const char* command, char* buffer, int size)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!buffer || size < 1)
            return invalid_parameter();
        std::string_view reply;
        if (int status = get_reply(instance, command, reply))
            return status;
        return copy_text(reply, buffer, size);
    });
}

}  // namespace

KX_CAMERA_API int kx_camera_get_measured_frame_rate(void* camera, double* frames_per_second)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!frames_per_second)
            return invalid_parameter();
        // No command is sent for this value, so the thread's error block is reset here directly.
        // The rate is then loaded atomically from the instance.
        reset_thread_error_block();
        *frames_per_second = instance.measured_frame_rate.load();
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_model(void* camera, char* buffer, int size)
{
    return get_text(camera, "model", buffer, size);
}

KX_CAMERA_API int kx_camera_get_name(void* camera, char* buffer, int size)
{
    return get_text(camera, "name", buffer, size);
}

KX_CAMERA_API int kx_camera_get_serial_number(void* camera, char* buffer, int size)
{
    return get_text(camera, "sernum", buffer, size);
}

KX_CAMERA_API int kx_camera_get_firmware_version(void* camera, char* buffer, int size)
{
    return get_text(camera, "ver", buffer, size);
}

KX_CAMERA_API int kx_camera_set_name(void* camera, const char* name)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!name)
            return invalid_parameter();
        auto command = command_string("name", {name});
        // The length is checked on the whole built command, name included, before anything is
        // sent, so an over-long name fails without the unlock text going out.
        if (command.size() > max_command_length)
            return invalid_parameter();
        // The name is locked until the camera is told to take a new one; the
        // unlock is a fixed text, not a built command.
        if (int status = send_set_command_internal(instance.target(), "nvfbms cy",
                                                   thread_error_block().response_buffer, response_buffer_size))
            return status;
        // Sent only after the unlock answered 0; a failing set returns its own status.
        return send_set(instance, command);
    });
}

// String-length ranges reuse get_value_range with the names of the text commands.
KX_CAMERA_API int kx_camera_get_model_string_length_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "model", min, max);
}

KX_CAMERA_API int kx_camera_get_name_string_length_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "name", min, max);
}

KX_CAMERA_API int kx_camera_get_serial_number_string_length_range(void* camera, int* min, int* max)
{
    return get_value_range(camera, "sernum", min, max);
}
