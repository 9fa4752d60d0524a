// The parts of dynamic-library handling that make no operating-system call.
#include "platform/dynamic_library.h"

#include <utility>

namespace platform {

std::string module_file_name(std::string_view base)
{
    // For base "camera" this gives "camera.dll" on Windows and "camera.so" elsewhere.
    return std::string(base) + "." + module_extension;
}

std::string module_directory(LibraryHandle library)
{
    std::string path = module_path(library);
    // The last separator of either kind ends the directory; a path with none, or an empty path,
    // gives an empty result.
    auto separator = path.find_last_of(path_separators);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

Library& Library::operator=(Library&& other) noexcept
{
    // The self-check keeps reset() from freeing the load this object is about to take over.
    if (this != &other) {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void Library::reset()
{
    if (handle_)
        free_library(std::exchange(handle_, nullptr));
}

}  // namespace platform
