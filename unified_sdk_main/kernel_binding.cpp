/*
 * Loads the kernel library by its platform file name, binds its fourteen services by name with
 * stubs for any it lacks, and opens this binding's logger under the module and group ids. Each log
 * call first asks wants(), which needs a logger and, when the kernel exports a level check, its
 * approval. Only then is the printf-style text measured, formatted into a string and handed to the
 * matching log service. The destructor frees the logger before the kernel_ member, declared first,
 * releases the kernel library.
 */
#include "unified_sdk_main/kernel_binding.h"

#include "platform/dynamic_library.h"
#include "unified_sdk_main/entry_stub.h"

#include <cstdio>
#include <utility>

namespace kx {

namespace {

template <class Service>
void fetch(const Module_library& kernel, Service& service, const char* name)
{
    // get_function is itself a stub when the kernel lacks kx_get_function, so a kernel that did
    // not load yields stubs for every service.
    service = bind_entry<Service>(kernel.entry().get_function(name));
}

}  // namespace

Kernel_binding::Kernel_binding(std::string module_id)
    : kernel_(platform::module_file_name("kexon_unified_sdk_kernel")), module_id_(std::move(module_id)), group_id_("")
{
    fetch(kernel_, services_.load_module, "load_module");
    fetch(kernel_, services_.unload_module, "unload_module");
    fetch(kernel_, services_.get_module_function, "get_module_function");
    fetch(kernel_, services_.get_logger, "get_logger");
    fetch(kernel_, services_.free_logger, "free_logger");
    fetch(kernel_, services_.mem_alloc, "mem_alloc");
    fetch(kernel_, services_.mem_free, "mem_free");
    fetch(kernel_, services_.aligned_mem_alloc, "aligned_mem_alloc");
    fetch(kernel_, services_.aligned_mem_free, "aligned_mem_free");
    fetch(kernel_, services_.get_module_list, "get_module_list");
    fetch(kernel_, services_.get_shared_library_path, "get_shared_library_path");
    fetch(kernel_, services_.log_trace, "log_trace");
    fetch(kernel_, services_.log_information, "log_information");
    fetch(kernel_, services_.log_error, "log_error");
    // This is read as a plain export rather than through get_function; null is allowed and makes
    // every level wanted.
    log_enabled_ = kernel_.symbol<kx_log_enabled_fn>(KX_LOG_ENABLED_EXPORT);
    // The kernel keeps these addresses, so module_id_ has already been moved into its final place
    // before this call.
    logger_ = services_.get_logger(module_id_.c_str(), group_id_.c_str());
}

bool Kernel_binding::wants(int level) const
{
    // With no logger nothing is written; with no level check any level passes once a logger
    // exists.
    return logger_ && (!log_enabled_ || log_enabled_(logger_, level) != 0);
}

Kernel_binding::~Kernel_binding()
{
    if (logger_)
        logger_ = services_.free_logger(module_id_.c_str(), group_id_.c_str());
}

void Kernel_binding::trace(const char* source, int line, const char* function_name, const char* format, ...) const
{
    if (!wants(log_trace))
        return;
    va_list arguments;
    va_start(arguments, format);
    log_message(services_.log_trace, source, line, function_name, format, arguments);
    va_end(arguments);
}

void Kernel_binding::information(const char* source, int line, const char* function_name, const char* format,
                                 ...) const
{
    if (!wants(log_information))
        return;
    va_list arguments;
    va_start(arguments, format);
    log_message(services_.log_information, source, line, function_name, format, arguments);
    va_end(arguments);
}

void Kernel_binding::error(const char* source, int line, const char* function_name, const char* format, ...) const
{
    if (!wants(log_error))
        return;
    va_list arguments;
    va_start(arguments, format);
    log_message(services_.log_error, source, line, function_name, format, arguments);
    va_end(arguments);
}

void Kernel_binding::log_message(kx_log_fn service, const char* source, int line, const char* function_name,
                                 const char* format, va_list arguments) const
{
    va_list measuring;
    va_copy(measuring, arguments);
    // The first pass, on a copy, only measures: vsnprintf with a null buffer returns the length
    // without the terminator, for example 12 for a 12-character line, and leaves arguments unread
    // for the second pass.
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length is a formatting error, and the line is dropped.
    if (length < 0)
        return;
    std::string text(static_cast<std::size_t>(length), '\0');
    // Passing size plus one lets vsnprintf put its terminator in the string's own trailing null
    // slot, so all 12 characters fit.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    service(logger_, source, line, function_name, text.c_str());
}

}  // namespace kx
