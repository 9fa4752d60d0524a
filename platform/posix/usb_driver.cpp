#include "platform/usb_driver.h"

namespace platform {

namespace {

// No vendor kernel driver exists here: nothing is found, so nothing is opened.
bool enumerate(const Usb_guid&, void (*)(void*, const char*), void*) { return true; }

Usb_device* open(const char*) { return nullptr; }

}  // namespace

const Usb_driver& system_usb_driver()
{
    static const Usb_driver driver{enumerate, open, nullptr, nullptr, nullptr, nullptr, nullptr};
    return driver;
}

}  // namespace platform
