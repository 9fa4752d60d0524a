// Text commands on a camera's COMM channel: the command and its NUL go out as
// one transfer, the reply comes back as the next transfer.
#pragma once

#include "camera_device/transport.h"

#include <cstddef>
#include <cstdint>

struct t_camera;

namespace camera_device {

constexpr std::size_t comm_transfer_bytes = 1024;

// One exchange on a device only the calling thread uses. The reply is
// NUL-terminated within reply (comm_transfer_bytes + 1 bytes of room).
bool exchange(const Transport& t, t_dev* device, const char* text, std::size_t length,
              char (&reply)[comm_transfer_bytes + 1], std::uint32_t wait_ms);

// One exchange on an open camera, serialised with the camera's other
// exchanges; the reply text is copied into reply (NUL-terminated within
// reply_size, the rest zeroed). False when the exchange failed.
bool camera_send_command(t_camera& camera, const char* text, std::size_t length, void* reply,
                         std::size_t reply_size, std::uint32_t wait_ms);

// Copies a text into a caller's buffer, NUL-terminated within size, the rest zeroed.
void copy_text(void* out, std::size_t size, const char* text);

}  // namespace camera_device
