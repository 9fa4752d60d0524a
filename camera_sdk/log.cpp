/*
 * Formats a printf-style line in two passes: one measures, one writes into a string of that size.
 * The text then goes to write_log with the source line and function.
 */
#include "camera_sdk/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace camera_sdk {

void log_line(Log_level level, int line, const char* function, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    // The measuring pass uses up its argument list, so the copy keeps the original for the second
    // pass.
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length means a formatting error, and nothing is logged.
    if (length >= 0) {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.pop_back();
        write_log(level, line, function, text.c_str());
    }
    va_end(arguments);
}

}  // namespace camera_sdk
