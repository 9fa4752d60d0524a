// The monitor behind the three exports (kept apart from them: the exports'
// names are those of C library functions, which system headers declare too).
#pragma once

#include "kexon_oru_usb_hotplug_monitor.h"

#include <cstdint>

namespace hotplug_monitor {

void open();
void close();
void subscribe(std::uint32_t vendor_id, std::uint32_t product_id, hotplug_callback_fn callback);

}  // namespace hotplug_monitor
