/*
 * Holds the out-of-line helpers behind the accessor templates: the status answers, the get and set
 * round trips through the calling thread's response buffer, the checked mapped and multi-value
 * accessors, a bounded text copy and the number parsers. An exported accessor calls get_mapped or
 * set_values, which run inside with_camera. From there, get_reply or send_set reach the command
 * layer with camera.target(), so the camera's exchange mutex keeps one exchange at a time.
 */
#include "camera_sdk/camera_access.h"

#include <algorithm>
#include <cstring>

#include "camera_sdk/error_texts.h"
#include "camera_sdk/log.h"
#include "camera_sdk/thread_error_block.h"

namespace camera_sdk {

// Each helper answers through fail with its status code, which pairs the code with the thread's
// last-error text.
int invalid_parameter() { return fail(KX_CAMERA_INVALID_PARAMETER); }
int unsupported() { return fail(KX_CAMERA_UNSUPPORTED); }
int invalid_operation() { return fail(KX_CAMERA_INVALID_OPERATION); }
int unreadable_reply() { return fail(KX_ERROR_GET_DATA); }

// Logs the exception text that guarded caught, then answers 1.
int refused(const char* what)
{
    KX_ERROR("The system refused a resource: %s", what);
    return fail(KX_ERROR_MEMORY_DEALLOCATE);
}

// The reply is set even when the status is nonzero. It views response_buffer, so the next command
// on this thread overwrites it. bounded_text stops at response_buffer_size, so an unterminated
// reply is never read past the buffer.
int get_reply(Camera_instance& camera, const char* command, std::string_view& reply)
{
    auto& buffer = thread_error_block().response_buffer;
    int status = send_get_command_internal(camera.target(), command, buffer, response_buffer_size);
    reply = bounded_text(buffer, response_buffer_size);
    return status;
}

int send_set(Camera_instance& camera, const std::string& command)
{
    // Refused before any exchange, so a command over 1023 characters never reaches the device.
    if (command.size() > max_command_length)
        return invalid_parameter();
    KX_TRACE("Command String: %s", command.c_str());
    return send_set_command_internal(camera.target(), command.c_str(), thread_error_block().response_buffer,
                                     response_buffer_size);
}

// Every value is checked before anything is sent, so one bad value sends nothing: with lowest 0
// and values {5, -1}, the answer is 1003 and no command goes out.
int set_values(void* handle, std::string_view word, std::vector<std::int64_t> values, std::int64_t lowest)
{
    return with_camera(handle, [&](Camera_instance& camera) {
        for (auto value : values) {
            if (value < lowest)
                return invalid_parameter();
        }
        return send_set(camera, command_string(word, values));
    });
}

// Checks come in this order: output, then feature, then the exchange, then the map. A null feature
// pointer skips the feature check.
int get_mapped(void* handle, const char* command, std::optional<int> (*map)(std::string_view), int* out,
               bool Feature_flags::*feature)
{
    return with_camera(handle, [&](Camera_instance& camera) {
        if (!out)
            return invalid_parameter();
        if (feature && !(camera.features.*feature))
            return unsupported();
        std::string_view reply;
        if (int status = get_reply(camera, command, reply))
            return status;
        auto value = map(reply);
        if (!value)
            return unsupported();
        *out = *value;
        return 0;
    });
}

int copy_text(std::string_view text, char* buffer, int size)
{
    // At most size - 1 bytes are copied and the NUL is always written: a 10-byte text into size 4
    // copies 3 bytes and answers KX_CAMERA_TEXT_TRUNCATED, while size 11 copies all 10 and answers
    // 0.
    auto room = static_cast<std::size_t>(size);
    std::size_t length = std::min(text.size(), room - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length < text.size() ? KX_CAMERA_TEXT_TRUNCATED : 0;
}

// The unused pointer only picks the overload, so get_number<Number> parses with the routine that
// matches *out.
std::optional<std::int64_t> read_number(std::string_view reply, std::int64_t*) { return parse_leading_int64(reply); }
std::optional<std::int32_t> read_number(std::string_view reply, std::int32_t*) { return parse_leading_int32(reply); }
std::optional<std::uint32_t> read_number(std::string_view reply, std::uint32_t*) { return parse_leading_uint32(reply); }
std::optional<double> read_number(std::string_view reply, double*) { return parse_leading_double(reply); }

}  // namespace camera_sdk
