// Status texts and the camera's own error texts. Pure, thread-safe.
#pragma once

#include <optional>
#include <string_view>

namespace camera_sdk {

// The table text of a status: "No error", "error - ..." for 0-16 and 1000-1005;
// "error - Unknown error" for any other value.
const char* error_text(int status);

// The camera's error texts in the order they are searched.
extern const char* const firmware_error_texts[17];

// Searches a reply for the camera's error texts (rows 1-16, in order; the first
// row found wins) and answers the reply from the hit to its end.
std::optional<std::string_view> find_firmware_error(std::string_view reply);

// A reply buffer as text: up to its first NUL, never past size bytes.
std::string_view bounded_text(const char* buffer, std::size_t size);

}  // namespace camera_sdk
