// Copying texts out through the C faces.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

namespace sim::legacy {

// NUL-terminated within size; false when there is no room at all.
inline bool copy_out(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}

}  // namespace sim::legacy
