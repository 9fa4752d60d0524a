// The process-wide map from device id to serial number, filled by discovery
// and by arrivals, and the exchange that reads a device's serial number.
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kexon_unified_sdk_main.h"
#include "platform/key_locks.h"

namespace camera_sdk {

void remember_serial_number(const std::string& device_id, const std::string& serial_number);
// The serial number of a device id; an unknown id is entered with "".
std::string serial_number_of(const std::string& device_id);
// The serial number remembered for a device id, if any.
std::optional<std::string> known_serial_number(const std::string& device_id);
// The first device id (in id order) whose serial number equals the text.
std::optional<std::string> device_with_serial_number(const std::string& serial_number);

// The device ids of the camera module in a device manager's id list.
std::vector<std::string> extract_device_ids(std::string_view list, std::string_view module_name);

// Closes a device opened through the device manager: its status (1 without the entry point).
int close_device(Device_handle* device);

// Held while a device is opened (and, by a probe, until it is closed again), so
// that a probe and an open never meet on one device; other devices go on meanwhile.
platform::Key_locks::Hold hold_device(const std::string& device_id);

// Opens the device, reads "sernum" (and "usb_speed" when asked), closes it.
// An empty serial number is replaced by the device id; one that could not be
// read leaves serial_number as it was.
int read_serial_number_and_usb_speed(const std::string& device_id, std::string& serial_number,
                                     std::string* usb_speed);

}  // namespace camera_sdk
