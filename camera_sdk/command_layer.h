// The two routines every camera command goes through: they send a text command
// through the device manager, find the camera's error texts in its reply and
// keep the calling thread's last error.
#pragma once

#include <mutex>

#include "kexon_unified_sdk_main.h"

namespace camera_sdk {

// Where a command goes: the device handle, and the lock that keeps one exchange
// at a time on a shared camera (none for a device the caller holds alone).
struct Device_target {
    Device_handle* device = nullptr;
    std::mutex* exchange = nullptr;
};

// Get: the reply lands in `reply` (at most reply_size bytes). 1005 when it holds an
// error text of the camera; otherwise the device manager's status.
int send_get_command_internal(Device_target target, const char* command, char* reply, int reply_size);

// Set: the camera's reply lands at the start of `value` (the device module writes at
// most 128 bytes there); only those bytes are searched for error texts.
int send_set_command_internal(Device_target target, const char* command, void* value, int value_size);

}  // namespace camera_sdk
