// Log lines of the legacy library: each class logs through a Logger_record
// (the kernel's logger binding) with the source file's base name, the line
// and the function written as Class::Method.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "unified_sdk_kernel/logger_record.h"

namespace oru {

using kx::log_error;
using kx::log_information;
using kx::log_trace;

// The process-wide logger of a class, bound with the one-name constructor on
// first use (module id = name, empty group id). Thread-safe; the record stays
// until release_class_logger(name).
kx::Logger_record& class_logger(const char* name);

// Destroys the class logger of name, if made; no log call may be running on it.
void release_class_logger(const char* name);

// The part of a source path after its last folder separator.
constexpr const char* file_base_name(const char* path)
{
    const char* base = path;
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == '\\')
            base = at + 1;
    return base;
}

template <std::size_t N>
struct Function_name {
    char text[N]{};
};

// "Class::Method" (or "function") out of the compiler's full function
// signature, without return type, parameters and the oru namespace.
template <std::size_t N>
constexpr Function_name<N> function_name(const char (&signature)[N])
{
    std::string_view text(signature, N - 1);
    std::size_t open = text.find('(');
    if (open == std::string_view::npos)
        open = text.size();
    std::size_t space = text.rfind(' ', open);
    std::size_t start = space == std::string_view::npos ? 0 : space + 1;
    text = text.substr(start, open - start);
    for (std::string_view prefix : {std::string_view("oru::"), std::string_view("{anonymous}::")})
        if (text.substr(0, prefix.size()) == prefix)
            text.remove_prefix(prefix.size());
    Function_name<N> name;
    for (std::size_t i = 0; i < text.size(); ++i)
        name.text[i] = text[i];
    return name;
}

}  // namespace oru

#if defined(__GNUC__)
#define ORU_FUNCTION_SIGNATURE __PRETTY_FUNCTION__
#else
#define ORU_FUNCTION_SIGNATURE __FUNCSIG__
#endif

// ORU_LOG_AS(file_name, logger, level, format, arguments...): one line on a
// Logger_record under a source name of the caller's choice.
#define ORU_LOG_AS(file_name, logger, level, ...)                                                                \
    do {                                                                                                         \
        static constexpr auto oru_log_function_ = ::oru::function_name(ORU_FUNCTION_SIGNATURE);                  \
        (logger).log((level), (file_name), __LINE__, oru_log_function_.text, __VA_ARGS__);                       \
    } while (0)

// ORU_LOG(logger, level, format, arguments...): one line on a Logger_record.
#define ORU_LOG(logger, level, ...) ORU_LOG_AS(::oru::file_base_name(__FILE__), logger, level, __VA_ARGS__)
