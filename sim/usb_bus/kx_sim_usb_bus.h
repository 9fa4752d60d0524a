/* C face of the simulated USB bus, for test programs in any language.
 * Devices are numbered from 1. Calls answer 1 for success and 0 for failure
 * unless said otherwise. Thread-safe. */
#ifndef KX_SIM_USB_BUS_H
#define KX_SIM_USB_BUS_H

#include "kx_export.h"

#include <stdint.h>

enum { KX_SIM_USB_ARRIVAL = 1, KX_SIM_USB_DEPARTURE = 2 };

typedef struct kx_sim_control_setup {
    uint8_t request_type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
} kx_sim_control_setup;

/* Called on the device's bus thread; it must not wait for that device's traffic. */
typedef void (*kx_sim_usb_bus_listener)(void* context, int event, const char* path);

/* Makes the bus the USB transport's kernel driver for this process; detach gives it back. */
KX_EXPORT int kx_sim_usb_bus_attach(void);
KX_EXPORT int kx_sim_usb_bus_detach(void);

/* Plugs in a scripted device; answers its number, 0 on failure. */
KX_EXPORT int kx_sim_usb_bus_plug_scripted(uint16_t vendor_id, uint16_t product_id, uint32_t bus_speed);
KX_EXPORT int kx_sim_usb_bus_unplug(int device);
KX_EXPORT int kx_sim_usb_bus_plug_back(int device);
KX_EXPORT int kx_sim_usb_bus_remove(int device);
KX_EXPORT void kx_sim_usb_bus_remove_all(void);
/* The device's interface path, terminated, when it fits size bytes. */
KX_EXPORT int kx_sim_usb_bus_device_path(int device, char* buffer, int size);
/* Requests pending on an endpoint address (0x80 set for IN, 0 for control, the
 * command endpoint's OUT address 0x02 for command transfers not yet taken). */
KX_EXPORT int kx_sim_usb_bus_pending_requests(int device, int endpoint_address);
/* Non-zero: control requests stay pending until cancelled, closed or unplugged. */
KX_EXPORT int kx_sim_usb_bus_hold_control(int device, int hold);
/* Non-zero: a bulk request submitted to the endpoint address from now on waits
 * inside its submission until called again with 0 or the device is removed
 * (one endpoint at a time). */
KX_EXPORT int kx_sim_usb_bus_block_submissions(int device, int endpoint_address, int block);
/* Submissions waiting at that block now. */
KX_EXPORT int kx_sim_usb_bus_blocked_submissions(int device);
/* Control requests received; control_at fills setup and answers the bytes the host sent (copied up to size). */
KX_EXPORT int kx_sim_usb_bus_control_count(int device);
KX_EXPORT int kx_sim_usb_bus_control_at(int device, int index, kx_sim_control_setup* setup, void* data, int size);
/* Requests refused for a malformed transfer header since the process started. */
KX_EXPORT int kx_sim_usb_bus_header_faults(void);
/* Answers a subscription id (> 0), 0 on failure. */
KX_EXPORT int kx_sim_usb_bus_subscribe(kx_sim_usb_bus_listener listener, void* context);
KX_EXPORT void kx_sim_usb_bus_unsubscribe(int subscription);

/* Scripted devices. */
KX_EXPORT int kx_sim_scripted_queue_reply(int device, const void* bytes, int length);
KX_EXPORT int kx_sim_scripted_push_data(int device, const void* bytes, int length);
KX_EXPORT int kx_sim_scripted_set_control_reply(int device, const void* bytes, int length);
KX_EXPORT int kx_sim_scripted_stall_control(int device, int stall);
KX_EXPORT int kx_sim_scripted_command_count(int device);
/* Copies command index (up to size bytes); answers its whole length, -1 when there is none. */
KX_EXPORT int kx_sim_scripted_command_at(int device, int index, void* buffer, int size);

#endif
