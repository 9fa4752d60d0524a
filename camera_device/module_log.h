// The device module's reduced binding of the module kernel: only its logger.
// Bind and unbind run on the thread that initialises the module; module_log
// may be called from any thread in between.
#pragma once

namespace camera_device {

// Loads the kernel when it is not loaded yet and takes a logger handle; a
// kernel without logger services leaves logging off. Never fails the module.
void kernel_bind();
// Releases the logger and the kernel.
void kernel_unbind();

// Whether a trace line would be written (all the module's lines are trace lines).
bool module_log_enabled();

// One trace line through the kernel's logger (nothing without one).
void module_log(const char* file, const char* function, int line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

}  // namespace camera_device

// A line nobody takes is not formatted, nor are its arguments evaluated.
#define MODULE_LOG(...)                                                                \
    do {                                                                               \
        if (::camera_device::module_log_enabled())                                     \
            ::camera_device::module_log(__FILE__, __func__, __LINE__, __VA_ARGS__); \
    } while (false)
