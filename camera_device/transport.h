// The USB transport kexon_oru_usb_driver, loaded by file name and bound by
// entry-point name. Bound and released on the thread that initialises the
// module; read from any thread in between.
#pragma once

#include "kx_usb_transport.h"
#include "camera_device/usb_ids.h"
#include "usb_driver/read_counted.h"
#include "platform/dynamic_library.h"

namespace camera_device {

struct Transport {
    platform::Library library;
    // Required.
    decltype(&t_driver_config) driver_config = nullptr;
    decltype(&t_driver_initialize) driver_initialize = nullptr;
    decltype(&t_driver_uninitialize) driver_uninitialize = nullptr;
    decltype(&t_driver_get_num_devices) driver_get_num_devices = nullptr;
    decltype(&t_driver_device_path) driver_device_path = nullptr;
    decltype(&t_driver_device_create) driver_device_create = nullptr;
    decltype(&t_driver_device_create_path) driver_device_create_path = nullptr;
    decltype(&t_driver_device_destroy) driver_device_destroy = nullptr;
    decltype(&t_dev_open) dev_open = nullptr;
    decltype(&t_dev_close) dev_close = nullptr;
    decltype(&t_dev_read_counted) dev_read_counted = nullptr;  // the DATA stream: what each unit holds counts
    decltype(&t_dev_read_poll) dev_read_poll = nullptr;  // replies to commands, with a time-out
    decltype(&t_dev_write) dev_write = nullptr;
    decltype(&t_dev_ioctl) dev_ioctl = nullptr;
    // Optional.
    decltype(&t_mem_alloc) mem_alloc = nullptr;
    decltype(&t_mem_free) mem_free = nullptr;
    decltype(&t_mem_alloc_dbg) mem_alloc_dbg = nullptr;
    decltype(&t_mem_free_dbg) mem_free_dbg = nullptr;
    decltype(&t_mem_report) mem_report = nullptr;
};

// The bound transport, or null while none is.
const Transport* transport();

// Loads the library and binds its entry points; false (nothing bound) when it
// or a required entry point is missing.
bool usb_driver_load(const char* file_name);
// Unloads the transport; transport() is null afterwards.
void usb_driver_unload();

}  // namespace camera_device
