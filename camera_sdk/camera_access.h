// What every accessor does around its command: find the camera behind a
// handle, send the command through the calling thread's reply scratch, read
// the reply, answer the status.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "camera_sdk/camera_registry.h"
#include "camera_sdk/log.h"
#include "camera_sdk/reply_text.h"
#include "camera_sdk/sdk_calls.h"
#include "camera_sdk/thread_error_block.h"

namespace camera_sdk {

// The statuses with their last-error texts.
int invalid_parameter();  // 1003
int unsupported();        // 1002
int invalid_operation();  // 1004
int unreadable_reply();   // 6: the reply holds no value of the expected form
int refused(const char* what);  // 1: the system refused memory or a thread

// Runs body() so that no exception leaves a C entry point: memory or a thread
// the system refuses answers 1 ("error - Memory deallocate error").
template <class Body>
int guarded(Body body) noexcept
{
    try {
        return body();
    } catch (const std::exception& failure) {
        return refused(failure.what());
    }
}

// Runs body() inside the SDK; while the SDK closes the call answers `closing`
// (with its text) and does nothing.
template <class Body>
int in_sdk(int closing, Body body) noexcept
{
    Sdk_call call;
    if (!call)
        return fail(closing);
    return guarded(body);
}

// Runs body(camera) on the open camera behind handle, inside the camera's
// calls; 1003 when there is none or it is closing.
template <class Body>
int with_camera(void* handle, Body body) noexcept
{
    return in_sdk(KX_CAMERA_INVALID_PARAMETER, [&] {
        auto camera = find_camera(handle);
        if (!camera)
            return invalid_parameter();
        platform::Gate_call call(camera->calls);
        if (!call)
            return invalid_parameter();
        return body(*camera);
    });
}

// Longest command text that fits one command transfer with its NUL.
constexpr std::size_t max_command_length = 1023;

// Get: the reply text, valid until the thread's next command.
int get_reply(Camera_instance& camera, const char* command, std::string_view& reply);
// Set: 1003 for a text too long to send.
int send_set(Camera_instance& camera, const std::string& command);

// A bounded copy of a reply into a caller's buffer: 0, or 1 when it was cut.
int copy_text(std::string_view text, char* buffer, int size);

std::optional<std::int64_t> read_number(std::string_view reply, std::int64_t*);
std::optional<std::int32_t> read_number(std::string_view reply, std::int32_t*);
std::optional<std::uint32_t> read_number(std::string_view reply, std::uint32_t*);
std::optional<double> read_number(std::string_view reply, double*);

// Get a number into *out (left untouched on failure).
template <class Number>
int get_number(Camera_instance& camera, const char* command, Number* out)
{
    std::string_view reply;
    if (int status = get_reply(camera, command, reply))
        return status;
    auto value = read_number(reply, out);
    if (!value)
        return unreadable_reply();
    *out = *value;
    return 0;
}

// "<base>.min" into *min, then "<base>.max" into *max.
template <class Number>
int get_range(Camera_instance& camera, const std::string& base, Number* min, Number* max)
{
    if (!min || !max)
        return invalid_parameter();
    if (int status = get_number(camera, (base + ".min").c_str(), min))
        return status;
    if (int status = get_number(camera, (base + ".max").c_str(), max))
        return status;
    std::string range = base + ".min: " + decimal(*min) + "  " + base + ".max: " + decimal(*max);
    KX_TRACE("get_range returns %s", range.c_str());
    return 0;
}

// Whole accessors: one number, one range, checked outputs.
template <class Number>
int get_value(void* handle, const char* command, Number* out)
{
    return with_camera(handle, [&](Camera_instance& camera) {
        if (!out)
            return invalid_parameter();
        return get_number(camera, command, out);
    });
}

template <class Number>
int get_value_range(void* handle, const std::string& base, Number* min, Number* max)
{
    return with_camera(handle, [&](Camera_instance& camera) { return get_range(camera, base, min, max); });
}

// A reply mapped to a number; a reply not in the map is unsupported (1002), the
// output then untouched. With a feature, only on cameras that have it (else 1002).
int get_mapped(void* handle, const char* command, std::optional<int> (*map)(std::string_view), int* out,
               bool Feature_flags::*feature = nullptr);

// A set command with integer values; values below `lowest` are refused with 1003.
int set_values(void* handle, std::string_view word, std::vector<std::int64_t> values, std::int64_t lowest);

}  // namespace camera_sdk
