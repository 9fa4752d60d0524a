/*
 * Both send routines clear the thread's error state and pass the command to the module's get or
 * set entry point. They hold the target's exchange mutex when there is one. finish then logs the
 * reply and scans it for a firmware error text. A hit answers 1005 and sets an "error - " last
 * error; otherwise a nonzero module status goes through fail.
 */
#include "camera_sdk/command_layer.h"

#include <algorithm>
#include <string>

#include "camera_sdk/error_texts.h"
#include "camera_sdk/log.h"
#include "camera_sdk/sdk_binding.h"
#include "camera_sdk/thread_error_block.h"
#include "kx_camera_sdk.h"

namespace camera_sdk {

namespace {

// The device module copies at most this much of a reply into a set command's value.
constexpr int set_reply_room = 128;

using Data_call = kx_get_data_fn;

// A missing entry point answers 1. The lock is taken only for a target with an exchange mutex and
// is released on return.
int exchange(Data_call call, Device_target target, const char* command, void* buffer, int size)
{
    if (!call)
        return KX_ERROR_MEMORY_DEALLOCATE;
    std::unique_lock<std::mutex> lock;
    if (target.exchange)
        lock = std::unique_lock(*target.exchange);
    return call(target.device, command, buffer, size);
}

int finish(const char* function, const char* command, int status, std::string_view reply, bool scan)
{
    std::string reply_text(reply);
    log_line(Log_level::trace, __LINE__, function, "Sending command '%s' returns response '%s'", command, reply_text.c_str());
    // The scan runs before the status check, so a firmware error text answers 1005 even when the
    // module's status is nonzero.
    if (scan) {
        if (auto hit = find_firmware_error(reply)) {
            std::string message(*hit);
            log_line(Log_level::error, __LINE__, function, "Sending command '%s' failed with error message '%s'", command, message.c_str());
            set_last_error(("error - " + message).c_str());
            return KX_CAMERA_FIRMWARE_COMMAND;
        }
    }
    if (status == 0)
        return 0;
    log_line(Log_level::error, __LINE__, function, "Sending command '%s' failed with error code '%d'", command, status);
    return fail(status);
}

}  // namespace

int send_get_command_internal(Device_target target, const char* command, char* reply, int reply_size)
{
    reset_thread_error_block();
    KX_TRACE("Enter send_get_command_internal()with command '%s'", command);
    int status = exchange(main_api().kx_get_data, target, command, reply, reply_size);
    // A negative size is clamped to 0, which gives an empty reply view.
    auto text = bounded_text(reply, static_cast<std::size_t>(std::max(reply_size, 0)));
    return finish(__func__, command, status, text, reply != nullptr);
}

int send_set_command_internal(Device_target target, const char* command, void* value, int value_size)
{
    reset_thread_error_block();
    int status = exchange(main_api().kx_set_data, target, command, value, value_size);
    // With value_size 4096, only the first 128 bytes are scanned; with 16, all 16 are.
    auto room = static_cast<std::size_t>(std::clamp(value_size, 0, set_reply_room));
    auto text = bounded_text(static_cast<const char*>(value), room);
    return finish(__func__, command, status, text, value != nullptr);
}

}  // namespace camera_sdk
