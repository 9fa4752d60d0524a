// The monitor's exports. This file includes no system header: open and close
// are also names of C library functions.
#include "kx_export.h"
#include "monitor.h"

KX_EXPORT int open(void)
{
    hotplug_monitor::open();
    return 1;
}

KX_EXPORT int close(void)
{
    hotplug_monitor::close();
    return 1;
}

KX_EXPORT int hotplug_event_subscribe(uint32_t vendor_id, uint32_t product_id, hotplug_callback_fn callback, void*)
{
    if (!callback)
        return 0;
    hotplug_monitor::subscribe(vendor_id, product_id, callback);
    return 1;
}
