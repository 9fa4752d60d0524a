// A library's binding of the module kernel: the kernel loaded by file name and
// initialised, its services fetched by name, and the library's own logger.
#pragma once

#include "kx_module_interface.h"
#include "unified_sdk_kernel/logger_record.h"
#include "unified_sdk_main/module_library.h"

#include <string>

namespace kx {

// Every service is callable: one the kernel does not answer is a stub.
struct Kernel_services {
    kx_load_module_fn load_module = nullptr;
    kx_unload_module_fn unload_module = nullptr;
    kx_get_module_function_fn get_module_function = nullptr;
    kx_get_logger_fn get_logger = nullptr;
    kx_free_logger_fn free_logger = nullptr;
    kx_mem_alloc_fn mem_alloc = nullptr;
    kx_mem_free_fn mem_free = nullptr;
    kx_aligned_mem_alloc_fn aligned_mem_alloc = nullptr;
    kx_aligned_mem_free_fn aligned_mem_free = nullptr;
    kx_get_module_list_fn get_module_list = nullptr;
    kx_get_shared_library_path_fn get_shared_library_path = nullptr;
    kx_log_fn log_trace = nullptr;
    kx_log_fn log_information = nullptr;
    kx_log_fn log_error = nullptr;
};

// Holds one initialisation of the kernel and one logger for module_id; both
// are released on destruction. When the kernel is missing, failed() is set and
// every service and log call does nothing.
// Thread contract: built and destroyed on its owner's open and close paths;
// services and log calls from any thread in between.
class Kernel_binding {
public:
    explicit Kernel_binding(std::string module_id);
    Kernel_binding(const Kernel_binding&) = delete;
    Kernel_binding& operator=(const Kernel_binding&) = delete;
    ~Kernel_binding();

    bool failed() const { return kernel_.failed(); }
    const Kernel_services& services() const { return services_; }

    // Whether a line of the level (kx::Log_level) would be written: the log
    // calls below format nothing otherwise.
    bool wants(int level) const;

    // printf-style lines at trace, information and error level; source names the calling source file.
    void trace(const char* source, int line, const char* function_name, const char* format, ...) const
        KX_PRINTF_FORMAT(5, 6);
    void information(const char* source, int line, const char* function_name, const char* format, ...) const
        KX_PRINTF_FORMAT(5, 6);
    void error(const char* source, int line, const char* function_name, const char* format, ...) const
        KX_PRINTF_FORMAT(5, 6);

private:
    void log_message(kx_log_fn service, const char* source, int line, const char* function_name, const char* format,
                     va_list arguments) const;

    Module_library kernel_;
    Kernel_services services_;
    kx_log_enabled_fn log_enabled_ = nullptr;  // optional: without it every line is wanted
    void* logger_ = nullptr;
    // The kernel keys loggers by these texts' addresses: they stay put for the binding's life.
    const std::string module_id_;
    const std::string group_id_;
};

}  // namespace kx
