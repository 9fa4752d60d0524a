// The device modules found beside the device manager's library and the devices opened on them.
#pragma once

#include "unified_sdk_main/device_module.h"
#include "unified_sdk_main/kernel_allocator.h"

#include <functional>
#include <list>
#include <mutex>

// What kx_open_device hands out: the module's device and the module that owns it.
struct Device_handle {
    void* device;
    kx::Device_module* module;
};

namespace kx {

// Thread contract: built and destroyed by kx_open_sdk / kx_close_sdk, never
// while other calls run; the module list is fixed once discovery ends. Device
// open, close and listing are serialised by one mutex (listing opens devices
// in the modules); data calls go straight to the modules without it.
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
    int close_device(Device_handle* handle);
    int get_device_ids(char* buffer, int size);
    int get_device_module_ids(char* buffer, int length) const;

private:
    void process_module(const std::string& directory, const char* file_name);
    static void discover_module_callback(void* context, const char* file_name);
    using Open_devices = std::list<Device_handle, Kernel_allocator<Device_handle>>;
    void release(Open_devices::iterator handle);

    const Kernel_binding& binding_;
    std::list<Device_module, Kernel_allocator<Device_module>> modules_;
    Kernel_string module_names_;
    bool failed_ = false;
    std::mutex devices_;
    Open_devices open_devices_;  // the handles given out are these elements
};

}  // namespace kx
