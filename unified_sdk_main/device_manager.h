// The device modules found beside the device manager's library and the devices opened on them.
#pragma once

#include "unified_sdk_main/device_module.h"
#include "unified_sdk_main/kernel_allocator.h"
#include "unified_sdk_main/open_devices.h"

#include <functional>
#include <list>

namespace kx {

// Thread contract: built and destroyed by kx_open_sdk / kx_close_sdk, never
// while other calls run; the module list is fixed once discovery ends. Device
// open, close, listing and data calls go to the modules without a lock of the
// manager's, each module ordering its own (a device that does not answer holds
// up no call on another); data calls reach open handles only, and a close
// waits for those inside the device.
class Device_manager {
public:
    explicit Device_manager(const Kernel_binding& binding);
    Device_manager(const Device_manager&) = delete;
    Device_manager& operator=(const Device_manager&) = delete;
    // Closes the devices still open, then releases the modules in discovery order.
    ~Device_manager();

    // Keeps every device module in the directory of own_module.
    void discover(void* own_module);
    // Set when a device module failed to initialise.
    bool failed() const { return failed_; }

    // The module of that exact name; null when there is none.
    Device_module* find(const char* module_name);

    int open_device(const char* module_name, const char* device_id, Device_handle** handle);
    // 0; 10 for a handle that is not open.
    int close_device(Device_handle* handle);
    // The module's answer; 6 (get) or 7 (set) for a handle that is not open.
    int get_data(Device_handle* handle, const char* name, void* value, int size);
    int set_data(Device_handle* handle, const char* name, void* value, int size);
    int get_device_ids(char* buffer, int size);
    int get_device_module_ids(char* buffer, int length) const;

private:
    void process_module(const std::string& directory, const char* file_name);
    static void discover_module_callback(void* context, const char* file_name);
    bool close(Device_handle* handle);

    const Kernel_binding& binding_;
    std::list<Device_module, Kernel_allocator<Device_module>> modules_;
    Kernel_string module_names_;
    bool failed_ = false;
    Open_devices open_devices_;
};

}  // namespace kx
