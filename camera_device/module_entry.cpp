// The module interface of kexon_oru_vn_camera_device and its function table.
#include "camera_device/camera.h"
#include "camera_device/data_calls.h"
#include "camera_device/device_ids.h"
#include "camera_device/hotplug.h"
#include "camera_device/module_log.h"
#include "camera_device/transport.h"
#include "kx_export.h"
#include "kx_module_interface.h"

#include <cstdint>
#include <cstring>

namespace camera_device {

namespace {

struct Function_entry {
    const char* name;
    void* function;
};

template <class Function>
void* as_entry(Function function)
{
    return reinterpret_cast<void*>(function);
}

// Looked up by exact name in kx_get_function; "get_device_module_ids" answers null.
const Function_entry function_table[] = {
    {"get_devices", as_entry(get_devices)},
    {"get_device_ids", as_entry(get_device_ids)},
    {"get_device_module_ids", nullptr},
    {"close_device", as_entry(close_device)},
    {"create", as_entry(create)},
    {"destroy", as_entry(destroy)},
    {"get_data", as_entry(get_data)},
    {"set_data", as_entry(set_data)},
    {"get_module_data", as_entry(get_module_data)},
    {"set_module_data", as_entry(set_module_data)},
};

bool configure_transport(const Transport& t)
{
    // Each step runs only if the previous one succeeded: vendor id, then product id, then
    // initialisation.
    return t.driver_config(T_DRIVER_CONFIG_VENDOR_ID, 1, &camera_vendor_id) &&
           t.driver_config(T_DRIVER_CONFIG_PRODUCT_ID, 1, &camera_product_id) && t.driver_initialize();
}

}  // namespace

}  // namespace camera_device

using namespace camera_device;

KX_EXPORT const char* kx_module_get_type(void) { return KX_MODULE_TYPE_DEVICE; }
KX_EXPORT const char* kx_module_get_name(void) { return "KEXON_ORU_VN_CAMERA_DEVICE"; }
KX_EXPORT const char* kx_module_get_version(void) { return "BUILD_VERSION"; }

KX_EXPORT int kx_module_initialize(void)
{
    // Bound first, so the failures below can be logged.
    kernel_bind();
    // An already loaded transport is reused rather than loaded again.
    if (!transport() && !usb_driver_load(platform::module_file_name("kexon_oru_usb_driver").c_str())) {
        MODULE_LOG("kx_module_initialize() - the USB transport cannot be loaded\n");
        return 1;
    }
    if (!configure_transport(*transport())) {
        MODULE_LOG("kx_module_initialize() - the USB transport cannot be configured\n");
        // On a configuration failure the driver is unloaded, the kernel stays bound and no monitor
        // is bound.
        usb_driver_unload();
        return 1;
    }
    // The monitor is bound last, only once the transport is configured.
    hotplug_bind();
    return 0;
}

// Always answers 0, even when no transport is loaded.
KX_EXPORT int kx_module_uninitialize(void)
{
    // Without a transport, neither the driver nor the monitor is unbound here.
    if (const Transport* t = transport()) {
        t->driver_uninitialize();
        hotplug_unbind();
        usb_driver_unload();
    } else {
        MODULE_LOG("kx_module_uninitialize() - Failed to unload the usb hotplug monitor!\n");
    }
    // Unbound last, so every earlier step can still log.
    kernel_unbind();
    return 0;
}

KX_EXPORT void* kx_get_function(const char* name)
{
    // A null name, or one not in the table, answers null.
    if (!name)
        return nullptr;
    for (const Function_entry& entry : function_table)
        if (std::strcmp(entry.name, name) == 0)
            return entry.function;
    return nullptr;
}

// Both calls pass straight through to the data calls with the same arguments.
KX_EXPORT int kx_get_module_data(const char* name, void* value, int size) { return get_module_data(name, value, size); }
KX_EXPORT int kx_set_module_data(const char* name, void* value, int size) { return set_module_data(name, value, size); }

// The module answers no attributes and publishes its functions only by name.
KX_EXPORT unsigned kx_get_num_mod_attributes(void) { return 0; }
KX_EXPORT const char* kx_get_mod_attribute_type(unsigned) { return nullptr; }
KX_EXPORT const char* kx_get_mod_attribute_name(unsigned) { return nullptr; }
KX_EXPORT const char* kx_get_mod_attribute_desc(unsigned) { return nullptr; }
KX_EXPORT int64_t kx_get_mod_attribute_value(const char*) { return 0; }
KX_EXPORT unsigned kx_get_mod_functions(void) { return 0; }
KX_EXPORT const char* kx_get_function_name(unsigned) { return nullptr; }
KX_EXPORT const char* kx_get_function_prototype(unsigned) { return nullptr; }
KX_EXPORT const char* kx_get_function_description(unsigned) { return nullptr; }
KX_EXPORT int kx_set_function(const char*, void*) { return 0; }
KX_EXPORT int kx_get_function_table(unsigned, void**) { return 0; }
