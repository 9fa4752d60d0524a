// What the driver checks in the header of every request it receives.
#pragma once

#include "platform/usb_driver.h"

namespace sim {

// Why the request is malformed, or null when it is sound.
const char* header_fault(const platform::Usb_request& request);

}  // namespace sim
