// printf-style log lines of the camera API, through the kernel's logger.
#pragma once

#include <cstdint>

#include "camera_sdk/sdk_binding.h"

namespace camera_sdk {

#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
void log_line(Log_level level, int line, const char* function, const char* format, ...);

// An address for "%llx": the hexadecimal digits of a handle or buffer, all 64 bits.
inline unsigned long long log_address(const void* address)
{
    return reinterpret_cast<std::uintptr_t>(address);
}

}  // namespace camera_sdk

// A line whose level is off costs one question: its arguments are not even evaluated.
#define KX_LOG_AT(level, ...)                                                \
    do {                                                                     \
        if (::camera_sdk::log_enabled(level))                                \
            ::camera_sdk::log_line(level, __LINE__, __func__, __VA_ARGS__); \
    } while (false)
#define KX_TRACE(...) KX_LOG_AT(::camera_sdk::Log_level::trace, __VA_ARGS__)
#define KX_INFO(...) KX_LOG_AT(::camera_sdk::Log_level::information, __VA_ARGS__)
#define KX_ERROR(...) KX_LOG_AT(::camera_sdk::Log_level::error, __VA_ARGS__)
