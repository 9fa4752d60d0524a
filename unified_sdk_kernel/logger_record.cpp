/*
 * Binds one log of the outside logger library. The constructor loads the library, asks it for a
 * handle for the id pair, then looks up the log function and the optional level filter; only a
 * handle plus a log function make the record valid. Lines go through vlog, which checks the level,
 * formats into a string and hands it over. The destructor gives the id pair back to the library.
 */
#include "unified_sdk_kernel/logger_record.h"

#include "platform/dynamic_library.h"

#include <cstdio>
#include <utility>

namespace kx {

namespace {

using Get_log_function = void* (*)(const char* module_id, const char* group_id);
using Free_log_function = int (*)(const char* module_id, const char* group_id);

}  // namespace

Logger_record::Logger_record(const char* module_id, const char* group_id)
    : module_id_(module_id ? module_id : ""), group_id_(group_id ? group_id : "")
{
    library_ = platform::Library(platform::module_file_name("kexon_oru_logger"));
    auto get_log = library_.symbol<Get_log_function>("oru_get_log");
    if (!get_log)
        return;
    log_handle_ = get_log(module_id_.c_str(), group_id_.c_str());
    if (!log_handle_)
        return;
    log_ = library_.symbol<Log_function>("oru_log");
    enabled_ = library_.symbol<Enabled_function>("oru_log_enabled");
    valid_ = log_ != nullptr;
}

Logger_record::Logger_record(const char* name) : Logger_record(name, "") {}

Logger_record::Logger_record(Logger_record&& other) noexcept
    : library_(std::move(other.library_)),
      log_handle_(other.log_handle_),
      log_(other.log_),
      enabled_(other.enabled_),
      valid_(other.valid_),
      module_id_(other.module_id_),
      group_id_(other.group_id_)
{
    other.log_handle_ = nullptr;
    other.log_ = nullptr;
    other.enabled_ = nullptr;
}

Logger_record::~Logger_record()
{
    if (auto free_log = library_.symbol<Free_log_function>("oru_free_log"))
        free_log(module_id_.c_str(), group_id_.c_str());
}

void Logger_record::abandon()
{
    library_.abandon();
    log_handle_ = nullptr;
    log_ = nullptr;
    enabled_ = nullptr;
    valid_ = false;
}

bool Logger_record::wants(int level) const
{
    return valid_ && (!enabled_ || enabled_(log_handle_, level) != 0);
}

bool Logger_record::log(int level, const char* file_name, int line, const char* function_name,
                        const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    bool taken = vlog(level, file_name, line, function_name, format, arguments);
    va_end(arguments);
    return taken;
}

bool Logger_record::vlog(int level, const char* file_name, int line, const char* function_name, const char* format,
                         va_list arguments) const
{
    if (!valid_)
        return false;
    if (!wants(level))
        return true;
    va_list measuring;
    // The list is copied because measuring consumes it, and the second vsnprintf needs it fresh.
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0)
        return false;
    std::string text(static_cast<std::size_t>(length), '\0');
    // Size + 1 lets vsnprintf write its terminator into the string's own; for example "%d" with 42
    // measures 2 and fills "42".
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    // Success is only a zero from the logger library.
    return log_(log_handle_, level, file_name, line, function_name, text.c_str()) == 0;
}

}  // namespace kx
