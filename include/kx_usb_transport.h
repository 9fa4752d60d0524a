/* The USB transport kexon_oru_usb_driver: device enumeration, four endpoint
 * channels per device, overlapped transfers through the kernel USB driver and
 * vendor control commands. Users load the library by file name and bind these
 * entry points by name. They answer 1 for success and 0 for failure unless
 * said otherwise. */
#ifndef KX_USB_TRANSPORT_H
#define KX_USB_TRANSPORT_H

#include "kx_export.h"

#include <stdint.h>

/* A device record; opaque, users hold its address. */
typedef struct t_dev t_dev;

/* Channels of a device. */
enum {
    DEV_CHANNEL_COMM = 0,  /* text commands and replies, endpoint 2 */
    DEV_CHANNEL_DATA = 1,  /* image data stream, endpoint 3 */
    DEV_CHANNEL_CTL = 2,   /* endpoint 4 */
    DEV_CHANNEL_EVENT = 3  /* endpoint 1 */
};

/* Codes of t_dev_ioctl. */
enum {
    DEV_IOCTL_CHANNEL_ENABLE = 1,
    DEV_IOCTL_CHANNEL_DISABLE = 2,
    DEV_IOCTL_TRANSFER_COUNT = 3, /* refused while open */
    DEV_IOCTL_TRANSFER_SIZE = 4,  /* refused while open */
    DEV_IOCTL_CHANNEL_ASYNC = 5,  /* refused while open */
    DEV_IOCTL_READ_LENGTH = 6,
    DEV_IOCTL_READ_OFFSET = 7,
    DEV_IOCTL_SIZE_CHECK = 9,
    DEV_IOCTL_USB_SPEED = 10,     /* out: "USB 1.0", "USB 2.0", "USB 3.0" or "UNKNOWN" */
    DEV_IOCTL_DEVICE_PATH = 11,
    DEV_IOCTL_IO_ABORT = 12,
    DEV_IOCTL_VENDOR_AA = 13,
    DEV_IOCTL_CHANNEL_ENDPT = 14
};

/* Types of t_driver_config. */
enum { T_DRIVER_CONFIG_VENDOR_ID = 1, T_DRIVER_CONFIG_PRODUCT_ID = 2 };

/* Longest device interface path, terminator excluded. */
#define T_DEV_MAX_PATH 255

/* Two more exports: t_driver_set_backend (C++, usb_driver/driver_backend.h)
 * replaces the kernel driver for the whole process, and the simulated USB bus
 * installs itself through it; t_dev_read_counted (usb_driver/read_counted.h)
 * reads as t_dev_read does and tells how many bytes the device sent, for the
 * camera device module's DATA stream. */

/* Driver front. */
KX_EXPORT int t_driver_config(int type, int ignored, const uint32_t* value);
KX_EXPORT int t_driver_initialize(void);
KX_EXPORT int t_driver_uninitialize(void);
/* Enumerates and answers the number of matching devices (at most 8); 0 also on failure. */
KX_EXPORT int t_driver_get_num_devices(void);
KX_EXPORT int t_driver_device_vid_pid(int index, uint32_t* vendor_id, uint32_t* product_id);
KX_EXPORT int t_driver_device_path(int index, char* buffer, int length);
KX_EXPORT const char* t_driver_get_version_str(void);
KX_EXPORT const char* t_driver_get_type_str(void);
KX_EXPORT int t_driver_get_version(void);
KX_EXPORT int t_driver_get_type(void);
KX_EXPORT const char* kx_module_get_version(void);
KX_EXPORT const char* t_get_error_str(void);
KX_EXPORT void* t_mem_alloc(uint64_t size);
KX_EXPORT void t_mem_free(void* block);
KX_EXPORT void* t_mem_alloc_dbg(void);
KX_EXPORT void t_mem_free_dbg(void);
KX_EXPORT void t_mem_report(void);
KX_EXPORT void t_log_config(void);
KX_EXPORT void t_log(const char* file, const char* function, int line, const char* format, ...);

/* Devices. */
KX_EXPORT t_dev* t_driver_device_create(int index);
KX_EXPORT t_dev* t_driver_device_create_path(const char* path);
/* Closes the device (again and again while a worker is late to stop) and
 * releases its record. */
KX_EXPORT int t_driver_device_destroy(t_dev* dev);
KX_EXPORT int t_dev_open(t_dev* dev);
/* Cancels the requests in flight, waits for them and for callers still inside
 * a read or write (they answer 0), stops the DATA pump, then releases. 0 when
 * a worker did not stop in time: the device stays open and a later close
 * finishes the job. */
KX_EXPORT int t_dev_close(t_dev* dev);
/* Reads one transfer's read length (at most length bytes) into buffer;
 * length above the channel's transfer size is refused. Asynchronous channels
 * wait up to milliseconds (0xFFFFFFFF: no limit); synchronous ones wait until
 * the request ends. */
KX_EXPORT int t_dev_read(t_dev* dev, int channel, int length, void* buffer, uint32_t milliseconds);
KX_EXPORT int t_dev_read_poll(t_dev* dev, int channel, int ignored, void* buffer, uint32_t milliseconds);
/* Sends one whole transfer: length bytes (at most the transfer size), then
 * filler. A transfer the device has not taken within 2000 ms is cancelled and
 * the write answers 0. */
KX_EXPORT int t_dev_write(t_dev* dev, int channel, int length, const void* buffer);
KX_EXPORT int t_dev_ioctl(t_dev* dev, int channel, int code, void* in, int in_size, void* out, int out_size);
/* Vendor control request on endpoint 0 (at most 8154 data bytes; 5000 ms). */
KX_EXPORT int t_dev_vendor_cmd(t_dev* dev, int recipient, int direction, int request, int value, int index,
                               int ignored1, int ignored2, void* data, int length, uint32_t* bytes_returned);
KX_EXPORT int t_usb_send_buffer(t_dev* dev, int request, uint32_t value, const void* data, int length);

#endif
