/*
 * Maps integer statuses to fixed texts, finds the camera's own error texts inside replies, and
 * views raw reply buffers as bounded text. error_text chooses between two tables by range, and
 * find_firmware_error scans the shared firmware table row by row.
 */
#include "camera_sdk/error_texts.h"

#include <cstring>
#include <iterator>

#include "kx_camera_sdk.h"

namespace camera_sdk {

namespace {

// Indexed directly by status: entry n answers status n, so reordering entries changes what each
// status reads as.
const char* const unified_texts[] = {
    "No error",
    "error - Memory deallocate error",
    "error - Too many internal functions requested",
    "error - Failed to open module",
    "error - Failed to map function",
    "error - Object not found",
    "error - Get data failed",
    "error - Set data failed",
    "error - Initialization failure",
    "error - Failed to open device",
    "error - Failed to close device",
    "error - Failed to start device",
    "error - Failed to stop device",
    "error - Communication failure",
    "error - Device disconnected",
    "error - Insufficient buffer size",
    "error - Invalid pointer",
};

// Indexed by the distance from KX_CAMERA_NO_ERROR, so its first entry answers that status itself.
const char* const camera_texts[] = {
    "No error",
    "error - Insufficient buffer size",
    "error - Unsupported",
    "error - Invalid parameter",
    "error - Invalid operation",
    "error - Firmware command",
};

}  // namespace

const char* const firmware_error_texts[17] = {
    "Success",
    "Command not found",
    "Too many arguments",
    "Not enough arguments",
    "Invalid command",
    "Duplicate command",
    "Command missing in JSON structure",
    "Initializing",
    "Command option not supported",
    "FPGA not programmed",
    "Width must start even, end odd and be multiple of 4",
    "Height and/or width out of range",
    "Parameter out of range",
    "Command locked",
    "Camera Running",
    "Roi and bin combination invalid",
    "Image data sync failure",
};

const char* error_text(int status)
{
    if (status >= 0 && status < static_cast<int>(std::size(unified_texts)))
        return unified_texts[status];
    // Negative statuses and those past the first table end up here: KX_CAMERA_NO_ERROR + 2 gives
    // index 2, "error - Unsupported", and any index outside 0-5 falls through to the unknown text.
    int camera_index = status - KX_CAMERA_NO_ERROR;
    if (camera_index >= 0 && camera_index < static_cast<int>(std::size(camera_texts)))
        return camera_texts[camera_index];
    return "error - Unknown error";
}

std::optional<std::string_view> find_firmware_error(std::string_view reply)
{
    // Row 0 ("Success") is skipped. Rows are tried in table order, so a reply holding both "Camera
    // Running" and "Command locked" yields the view from "Command locked", even when "Camera
    // Running" comes first in the reply.
    for (std::size_t row = 1; row < std::size(firmware_error_texts); ++row) {
        auto hit = reply.find(firmware_error_texts[row]);
        if (hit != std::string_view::npos)
            return reply.substr(hit);
    }
    return std::nullopt;
}

std::string_view bounded_text(const char* buffer, std::size_t size)
{
    if (!buffer)
        return {};
    // memchr reads no more than size bytes. Without a NUL the whole size is taken, and a null
    // buffer gives an empty view.
    const void* end = std::memchr(buffer, '\0', size);
    return {buffer, end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer) : size};
}

}  // namespace camera_sdk
