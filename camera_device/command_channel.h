// Text commands on a camera's COMM channel: the command and its NUL go out as
// one transfer, the reply comes back as the next transfer, within a time-out.
// A reply that does not come in time is given up: its request is cancelled,
// and the channel counts it as owed. The camera answers in order, so the
// replies that come next are the owed ones: they are discarded as they come,
// before or after the next command goes out, and never taken as its answer.
#pragma once

#include "camera_device/transport.h"

#include <cstddef>
#include <cstdint>

struct t_camera;

namespace camera_device {

constexpr std::size_t comm_transfer_bytes = 1024;
// How long a reply may take.
constexpr std::uint32_t reply_timeout_ms = 2000;

enum class Exchange { answered, unanswered, failed };

// Replies a device still owes for exchanges that gave up on them. When owed
// replies did not come either before a command's own time-out ran out, or a
// reply could not be read, the count is unsure (a camera may also drop a
// reply): the next exchange first discards replies until the camera has been
// quiet for a whole time-out, and the replies still owed then are taken as lost.
struct Owed_replies {
    int count = 0;
    bool unsure = false;
};

// One exchange on a device the caller serialises; owed belongs to the device.
// The reply is NUL-terminated within reply.
Exchange exchange(const Transport& t, t_dev* device, const char* text, std::size_t length,
                  char (&reply)[comm_transfer_bytes + 1], Owed_replies& owed);

// One exchange on an open camera, serialised with the camera's other
// exchanges; the reply text is copied into reply (NUL-terminated within
// reply_size, the rest zeroed) when it came.
Exchange camera_send_command(t_camera& camera, const char* text, std::size_t length, void* reply,
                             std::size_t reply_size);

// Whether the camera's device is still on the bus.
bool camera_on_bus(t_camera& camera);

// The status of an exchange: 0 answered; 14 when the camera has left the bus;
// 13 for any other failure or a reply that did not come.
int exchange_status(t_camera& camera, Exchange exchanged);

// Copies a text into a caller's buffer, NUL-terminated within size, the rest zeroed.
void copy_text(void* out, std::size_t size, const char* text);

}  // namespace camera_device
