/*
 * Binds the kernel library only for its logger and writes trace lines through it. kernel_bind
 * loads the library and runs its initialiser, then fetches three logger functions through its
 * function lookup and takes a logger handle. If any of the three is missing, it unbinds everything
 * again. module_log_enabled and module_log read the global binding without a lock.
 */
#include "camera_device/module_log.h"

#include "kx_module_interface.h"
#include "platform/dynamic_library.h"

#include <cstdarg>
#include <cstdio>

namespace camera_device {

namespace {

constexpr const char* module_id = "KEXON_ORU_VN_CAMERA_DEVICE";

struct Kernel_logger {
    platform::Library library;
    kx_get_logger_fn get_logger = nullptr;
    kx_free_logger_fn free_logger = nullptr;
    kx_log_fn log_trace = nullptr;
    kx_log_enabled_fn log_enabled = nullptr;  // optional: without it every line is wanted
    void* logger = nullptr;
};

// The bound kernel logger. Thread contract: written by bind and unbind on the
// thread that initialises the module, only read by other threads in between.
Kernel_logger kernel;

}  // namespace

void kernel_bind()
{
    // A loaded kernel is neither loaded nor initialised again.
    if (kernel.library)
        return;
    kernel.library = platform::Library(platform::module_file_name("kexon_unified_sdk_kernel"));
    if (!kernel.library)
        return;
    if (auto initialize = kernel.library.symbol<kx_module_initialize_fn>("kx_module_initialize"))
        initialize();
    if (auto get_function = kernel.library.symbol<kx_get_function_fn>("kx_get_function")) {
        kernel.get_logger = reinterpret_cast<kx_get_logger_fn>(get_function("get_logger"));
        kernel.free_logger = reinterpret_cast<kx_free_logger_fn>(get_function("free_logger"));
        kernel.log_trace = reinterpret_cast<kx_log_fn>(get_function("log_trace"));
    }
    if (kernel.get_logger && kernel.free_logger && kernel.log_trace) {
        // Looked up only once the three required functions exist.
        kernel.log_enabled = kernel.library.symbol<kx_log_enabled_fn>(KX_LOG_ENABLED_EXPORT);
        kernel.logger = kernel.get_logger(module_id, "");
        return;
    }
    // An incomplete kernel is uninitialised and unloaded, leaving logging off.
    kernel_unbind();
}

void kernel_unbind()
{
    if (!kernel.library)
        return;
    // The logger is freed before the kernel is uninitialised.
    if (kernel.logger)
        kernel.free_logger(module_id, "");
    if (auto uninitialize = kernel.library.symbol<kx_module_uninitialize_fn>("kx_module_uninitialize"))
        uninitialize();
    kernel = {};
}

bool module_log_enabled()
{
    // No logger means off; without the optional check, every trace line is wanted.
    return kernel.logger && (!kernel.log_enabled || kernel.log_enabled(kernel.logger, KX_LOG_TRACE) != 0);
}

void module_log(const char* file, const char* function, int line, const char* format, ...)
{
    if (!kernel.logger)
        return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer lines are cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    kernel.log_trace(kernel.logger, file, line, function, text);
}

}  // namespace camera_device
