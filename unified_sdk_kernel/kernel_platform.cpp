/*
 * Thin platform bindings for the kernel: each function writes one trace line through the kernel's
 * own logger, then passes its arguments unchanged to the platform layer and returns its result.
 * The memory pair sits under the counted allocator, which passes back the block size it stored.
 * The module calls sit under the load, unload and lookup services.
 */
#include "unified_sdk_kernel/kernel_platform.h"

#include "platform/dynamic_library.h"
#include "platform/page_memory.h"
#include "unified_sdk_kernel/kernel_log.h"

namespace kernel {

namespace {

constexpr const char* source = "kernel_win";

}  // namespace

void* mem_alloc_win(std::size_t size)
{
    log(kx::log_trace, source, __LINE__, "mem_alloc_win", "called mem_alloc_win!");
    return platform::page_alloc(size);
}

bool mem_free_win(void* block, std::size_t size)
{
    log(kx::log_trace, source, __LINE__, "mem_free_win", "called mem_free_win!");
    return platform::page_free(block, size);
}

void* load_module_win(const char* name)
{
    log(kx::log_trace, source, __LINE__, "load_module_win", "called load_modulewin!");
    return platform::load_library(name);
}

bool unload_module_win(void* module)
{
    log(kx::log_trace, source, __LINE__, "unload_module_win", "called unload_module_win!");
    return platform::free_library(module);
}

void* get_module_function_win(void* handle, const char* name)
{
    log(kx::log_trace, source, __LINE__, "get_module_function_win", "called get_module_function_win!");
    return platform::find_symbol(handle, name);
}

std::string get_shared_library_path_win(void* library_handle)
{
    log(kx::log_trace, source, __LINE__, "get_shared_library_path_win", "called get_shared_library_path_win!");
    return platform::module_path(library_handle);
}

}  // namespace kernel
