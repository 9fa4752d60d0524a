// Loading modules and looking up their functions, with the kernel's trace lines.
#include "unified_sdk_kernel/kernel_log.h"
#include "unified_sdk_kernel/kernel_platform.h"
#include "unified_sdk_kernel/kernel_services.h"

#include <cinttypes>
#include <cstdint>

namespace kernel {

namespace {

constexpr const char* source = "kernel_mod";

}  // namespace

void* load_module(const char* name)
{
    log(kx::log_trace, source, __LINE__, "load_module", "Loading module: %s", name ? name : "");
    return load_module_win(name);
}

int unload_module(void* module)
{
    log(kx::log_trace, source, __LINE__, "unload_module", "Unloading module!");
    return unload_module_win(module) ? 0 : 1;
}

void* get_module_function(void* handle, const char* name)
{
    // The handle is printed in full: it is 64 bits wide.
    log(kx::log_trace, source, __LINE__, "get_module_function", "Getting module function: %s for module %" PRIxPTR,
        name ? name : "", reinterpret_cast<std::uintptr_t>(handle));
    return get_module_function_win(handle, name);
}

}  // namespace kernel
