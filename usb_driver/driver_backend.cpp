/*
 * Holds the process-wide driver override in an atomic pointer. current_driver reads it on each
 * call and falls back to the system driver while it is null.
 */
#include "usb_driver/driver_backend.h"

#include <atomic>

namespace {

std::atomic<const platform::Usb_driver*> installed{nullptr};

}  // namespace

int t_driver_set_backend(const platform::Usb_driver* driver)
{
    installed.store(driver);
    return 1;
}

namespace usb {

const platform::Usb_driver& current_driver()
{
    const platform::Usb_driver* driver = installed.load();
    return driver ? *driver : platform::system_usb_driver();
}

}  // namespace usb
