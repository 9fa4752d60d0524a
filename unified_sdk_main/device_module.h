// One device module kept by the device manager: its library and its seven device functions.
#pragma once

#include "kx_module_interface.h"
#include "unified_sdk_main/kernel_allocator.h"
#include "unified_sdk_main/module_library.h"

#include <string>
#include <string_view>

namespace kx {

// Thread contract: built and destroyed by the device manager's open and close
// paths; the device functions may be called from any thread in between.
class Device_module {
public:
    // Loads and initialises the module file at path; failed() tells whether that worked.
    Device_module(const std::string& path, std::string_view name, const Kernel_binding& binding);

    bool failed() const { return library_.failed(); }
    const Kernel_string& name() const { return name_; }

    kx_device_get_device_ids_fn get_device_ids;
    kx_device_create_fn create;
    kx_device_destroy_fn destroy;
    kx_device_get_data_fn get_data;
    kx_device_get_data_fn set_data;
    kx_device_get_module_data_fn get_module_data;
    kx_device_get_module_data_fn set_module_data;

private:
    Module_library library_;
    Kernel_string name_;
};

}  // namespace kx
