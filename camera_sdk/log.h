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

#define KX_TRACE(...) ::camera_sdk::log_line(::camera_sdk::Log_level::trace, __LINE__, __func__, __VA_ARGS__)
#define KX_INFO(...) ::camera_sdk::log_line(::camera_sdk::Log_level::information, __LINE__, __func__, __VA_ARGS__)
#define KX_ERROR(...) ::camera_sdk::log_line(::camera_sdk::Log_level::error, __LINE__, __func__, __VA_ARGS__)
