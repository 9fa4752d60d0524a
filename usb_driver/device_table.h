// The devices found by the last enumeration. Not locked: enumeration and
// configuration come from one thread at a time.
#pragma once

#include "kx_usb_transport.h"

#include <cstdint>

namespace usb {

constexpr int max_devices = 8;

struct Found_device {
    std::uint32_t vendor_id = 0;
    std::uint32_t product_id = 0;
    char path[T_DEV_MAX_PATH + 1] = {};
};

// Re-reads the table from the driver; answers the count (0 on failure).
int enumerate_devices();
// The entry at index of the last enumeration, or null outside [0, count).
const Found_device* found_device(int index);
int found_device_count();

}  // namespace usb
