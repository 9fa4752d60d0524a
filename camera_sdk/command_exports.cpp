// The last error and the raw command entry point.
#include <string>

#include "camera_sdk/camera_access.h"
#include "camera_sdk/command_layer.h"
#include "camera_sdk/error_texts.h"
#include "camera_sdk/log.h"
#include "camera_sdk/sdk_calls.h"
#include "camera_sdk/thread_error_block.h"

using namespace camera_sdk;

// Returns a pointer into the calling thread's error block, even while the SDK is closing; only the
// trace is skipped then.
KX_CAMERA_API const char* kx_camera_get_last_error(void)
{
    const char* text = thread_error_block().last_error_text;
    if (Sdk_call call; call)
        KX_TRACE("get_last_error returns %s", text);
    return text;
}

KX_CAMERA_API int _internal_command(void* camera, const char* command, char* response, int response_size)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        // These checks run inside with_camera, so a bad handle answers 1003 before any argument is
        // looked at.
        if (!command || !response || response_size < 1 || std::char_traits<char>::length(command) > max_command_length)
            return invalid_parameter();
        reset_thread_error_block();
        KX_INFO(" input : %s!", command);
        // The reply goes straight into the caller's buffer, with no copy through the thread's
        // scratch.
        int status = send_get_command_internal(instance.target(), command, response, response_size);
        if (status == 0) {
            std::string reply(bounded_text(response, static_cast<std::size_t>(response_size)));
            KX_INFO("%s response is %s!", command, reply.c_str());
            return 0;
        }
        KX_ERROR("Error occurred when trying to get %s", command);
        // fail records the last-error text for the module's status.
        return fail(status);
    });
}
