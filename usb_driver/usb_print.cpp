/*
 * Formats log text with stb_sprintf into a fixed stack buffer of max_line_length bytes and writes
 * it to standard output, flushing after every line. print writes the message alone. log_line first
 * writes a prefix with the seconds from the performance counter, the thread id, the file, the
 * function and the line, then appends the message in the space left.
 */
#include "usb_driver/usb_print.h"

#include "platform/clock.h"
#include "platform/thread.h"

// Static: the library this is linked into may carry its own copy of stb_sprintf.
#define STB_SPRINTF_IMPLEMENTATION
#define STB_SPRINTF_STATIC
#define STB_SPRINTF_NOUNALIGNED  // no misaligned stores: sanitizers and strict targets refuse them
#include <stb_sprintf.h>

#include <cstdio>

namespace usb {

namespace {

void write_out(const char* text, int length)
{
    if (length <= 0)
        return;
    // A length at or over max_line_length is cut to max_line_length - 1, the most the buffer holds
    // before its terminator. Empty or negative lengths write nothing.
    std::size_t bytes = static_cast<std::size_t>(length) < max_line_length ? static_cast<std::size_t>(length)
                                                                            : max_line_length - 1;
    std::fwrite(text, 1, bytes, stdout);
    std::fflush(stdout);
}

}  // namespace

int format_text(char* text, std::size_t size, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int length = stbsp_vsnprintf(text, static_cast<int>(size), format, arguments);
    va_end(arguments);
    return length;
}

void print(const char* format, ...)
{
    char text[max_line_length];
    std::va_list arguments;
    va_start(arguments, format);
    int length = stbsp_vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    write_out(text, length);
}

void log_line(const char* file, const char* function, int line, const char* format, std::va_list arguments)
{
    char text[max_line_length];
    // Counter ticks divided by ticks per second give seconds.
    double seconds = static_cast<double>(platform::performance_counter()) /
                     static_cast<double>(platform::performance_frequency());
    int prefix = stbsp_snprintf(text, sizeof text, "%s[%f][tid:%8d]: %s %s:%d ", "", seconds,
                                static_cast<int>(platform::current_thread_id()), file ? file : "",
                                function ? function : "", line);
    // A failed or overlong prefix is clamped so the message starts at the last byte, leaving room
    // only for the terminator.
    if (prefix < 0 || static_cast<std::size_t>(prefix) >= sizeof text)
        prefix = sizeof text - 1;
    int message = stbsp_vsnprintf(text + prefix, static_cast<int>(sizeof text) - prefix, format ? format : "",
                                  arguments);
    // A failed message adds 0 bytes.
    write_out(text, prefix + (message > 0 ? message : 0));
}

}  // namespace usb
