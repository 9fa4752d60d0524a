/* The hot-plug monitor kexon_oru_usb_hotplug_monitor: tells subscribers when
 * a USB device of a vendor and product id arrives or leaves. Loaded by file
 * name; its users bind the entry points by name with these types. Subscribers
 * are called on the monitor's own thread, one event at a time. */
#ifndef KEXON_ORU_USB_HOTPLUG_MONITOR_H
#define KEXON_ORU_USB_HOTPLUG_MONITOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { HOTPLUG_CONNECT = 1, HOTPLUG_DISCONNECT = 2 };

/* event: HOTPLUG_CONNECT or HOTPLUG_DISCONNECT; path: the device interface path. */
typedef void (*hotplug_callback_fn)(int event, const char* path);

/* Starts the monitor (counted: each open needs a close). Answers 1. */
typedef int (*hotplug_open_fn)(void);
/* Ends one open; the last one stops the monitor and forgets its subscribers,
 * returning once no subscriber is being called any more. Answers 1. */
typedef int (*hotplug_close_fn)(void);
/* Calls callback for every later arrival and departure of a device with these
 * ids. context is kept for the subscriber and not passed back. Answers 1, 0 for a null callback. */
typedef int (*hotplug_event_subscribe_fn)(uint32_t vendor_id, uint32_t product_id, hotplug_callback_fn callback,
                                          void* context);

#ifdef __cplusplus
}
#endif

#endif
