// Finding module files in a directory, and the directory a library lies in.
#include "platform/directory.h"
#include "platform/dynamic_library.h"
#include "unified_sdk_kernel/kernel_log.h"
#include "unified_sdk_kernel/kernel_platform.h"
#include "unified_sdk_kernel/kernel_services.h"
#include "kx_module_interface.h"

#include <cstring>
#include <string>

namespace kernel {

namespace {

constexpr const char* source = "kernel_file";

// The text after the first '.' (the whole name without one) is exactly the
// platform's module extension.
bool is_module_file(const std::string& name)
{
    auto dot = name.find('.');
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    return extension == platform::module_extension;
}

// The absolute directory to scan; empty when the text is missing or too long.
// A path is never cut short: a cut one would name another directory.
std::string scan_directory(const char* directory)
{
    if (!directory || !*directory || std::strlen(directory) > platform::max_path_length)
        return {};
    std::string absolute = platform::absolute_path(directory);
    return absolute.size() > platform::max_path_length ? std::string() : absolute;
}

}  // namespace

void get_module_list(const char* directory, void* f, void* context)
{
    auto report = reinterpret_cast<kx_module_file_fn>(f);
    std::string path = scan_directory(directory);
    bool opened = !path.empty() && platform::list_directory(path, [&](const std::string& name, platform::EntryKind kind) {
        if (kind != platform::EntryKind::regular_file)
            return;
        log(kx::log_trace, source, __LINE__, "get_module_list", "Found file %s", name.c_str());
        if (is_module_file(name) && report)
            report(context, name.c_str());
    });
    if (!opened)
        log(kx::log_error, source, __LINE__, "get_module_list", "Failed to open the current directory!");
}

bool get_shared_library_path(void* library_handle, char* shared_library_path, int path_length)
{
    std::string path = get_shared_library_path_win(library_handle);
    // A library the platform cannot name leaves the caller's buffer as it was.
    if (!shared_library_path || path_length <= 0 || path.empty())
        return false;
    auto separator = path.find_last_of("\\/");
    std::string directory = separator == std::string::npos ? path : path.substr(0, separator);
    // Only a whole, terminated directory is success; otherwise the caller gets "".
    if (directory.size() >= static_cast<std::size_t>(path_length)) {
        shared_library_path[0] = '\0';
        return false;
    }
    std::memset(shared_library_path, 0, static_cast<std::size_t>(path_length));
    std::memcpy(shared_library_path, directory.data(), directory.size());
    return true;
}

}  // namespace kernel
