// Which kernel USB driver the transport talks to. The operating system's by
// default; the one documented export beyond the transport's entry points,
// t_driver_set_backend, puts another in its place for the whole process (the
// simulated bus uses it). A device keeps the driver it was opened with.
#pragma once

#include "kx_export.h"
#include "platform/usb_driver.h"

// Installs driver for devices opened from now on; null restores the system's. Answers 1.
KX_EXPORT int t_driver_set_backend(const platform::Usb_driver* driver);
using t_driver_set_backend_fn = int (*)(const platform::Usb_driver* driver);

namespace usb {

// The driver in force. Thread-safe.
const platform::Usb_driver& current_driver();

}  // namespace usb
