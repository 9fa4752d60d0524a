// Binding of the outside logger library for one (module id, group id) pair.
#pragma once

#include "platform/dynamic_library.h"

#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define KX_PRINTF_FORMAT(format_index, first_argument) __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define KX_PRINTF_FORMAT(format_index, first_argument)
#endif

namespace kx {

// Log levels of the outside logger.
enum Log_level { log_error = 0, log_information = 1, log_trace = 2 };

// Loads the logger library by file name and holds one log of it. A record that
// could not bind stays silent: logging never stops the caller.
// Thread contract: log() may run on any thread at once; construction, move and
// destruction belong to one thread.
class Logger_record {
public:
    Logger_record(const char* module_id, const char* group_id);
    explicit Logger_record(const char* name);
    Logger_record(Logger_record&& other) noexcept;
    Logger_record(const Logger_record&) = delete;
    Logger_record& operator=(const Logger_record&) = delete;
    Logger_record& operator=(Logger_record&&) = delete;
    ~Logger_record();

    // Whether the logger library wants lines of this level (one that cannot
    // tell wants them all); false for a record that is not valid.
    bool wants(int level) const;
    // True when the logger library took the line, or does not want lines of
    // this level: the line is then not even formatted.
    bool log(int level, const char* file_name, int line, const char* function_name, const char* format, ...) const
        KX_PRINTF_FORMAT(6, 7);
    bool vlog(int level, const char* file_name, int line, const char* function_name, const char* format,
              va_list arguments) const;

    bool valid() const { return valid_; }

    // Lets go of the library without calling into it or unloading it: for
    // library unload, when the logger library may already be gone.
    void abandon();

private:
    using Log_function = int (*)(void* log, int level, const char* file_name, int line, const char* function_name,
                                 const char* text);
    using Enabled_function = int (*)(void* log, int level);

    platform::Library library_;
    void* log_handle_ = nullptr;
    Log_function log_ = nullptr;
    Enabled_function enabled_ = nullptr;  // optional in the logger library
    bool valid_ = false;
    std::string module_id_;
    std::string group_id_;
};

}  // namespace kx
