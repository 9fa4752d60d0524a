// The transport's log lines, formatted with stb_sprintf (so "%I64x" prints a
// 64-bit value on every C runtime) and written to standard output. Thread-safe.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace usb {

// At most this many bytes of one line are written.
constexpr std::size_t max_line_length = 1024;

// Formats into text (at most size bytes, terminator included); answers the
// length written, as stb_sprintf counts it.
int format_text(char* text, std::size_t size, const char* format, ...);

// Writes one formatted line as it stands.
void print(const char* format, ...);

// A line with the time, the calling thread and the place, then the message.
void log_line(const char* file, const char* function, int line, const char* format, std::va_list arguments);

}  // namespace usb
