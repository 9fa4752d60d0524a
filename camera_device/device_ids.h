// Listing the attached cameras by id (Device_id_list) and learning the id of
// a camera that arrives. Each opens the device for the one exchange "id" and
// closes it again.
#pragma once

#include <mutex>
#include <string>

namespace camera_device {

// The transport opens a device exclusively: held while a device is opened to
// ask its id (listing, arrival) or to become a camera, so that none of these
// finds the device held by another.
std::mutex& device_open_mutex();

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
