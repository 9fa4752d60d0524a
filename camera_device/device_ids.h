// Listing the attached cameras by id (Device_id_list) and learning the id of
// a camera that arrives. Each opens the device for the one exchange "id" and
// closes it again.
#pragma once

#include "platform/key_locks.h"

#include <string>

namespace camera_device {

// The transport opens a device exclusively: a device opened to ask its id
// (listing, arrival) or to become a camera is held by its path, so that none of
// these finds it held by another. Devices of other paths go on meanwhile: a
// camera that does not answer holds up no other.
platform::Key_locks::Hold hold_device_path(const std::string& path);

// Number of attached cameras; 0 without transport.
int get_devices();
// Writes "id1,id2,." (each id followed by ',', then '.') into buffer and
// stores every id in the camera table. 0; 1 without transport; 16 for a null
// buffer; 15 when some id did not fit (the ids that fit are listed).
int get_device_ids(char* buffer, int size);
// Asks the camera at path for its id (again while it answers "error...") and
// stores it in the camera table; false when it cannot.
bool camera_get_id(const std::string& path);

}  // namespace camera_device
