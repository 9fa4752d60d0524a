/*
 * Loads a device module's library and binds its seven device functions by name through the
 * module's own get_function entry. Any function the module does not return becomes a stub that
 * answers zero or null, so callers never check these pointers.
 */
#include "unified_sdk_main/device_module.h"

#include "unified_sdk_main/entry_stub.h"

namespace kx {

Device_module::Device_module(const std::string& path, std::string_view name, const Kernel_binding& binding)
    : library_(path), name_(name, Kernel_allocator<char>(binding))
{
    // The lookup goes through the module's kx_get_function, which is itself a stub answering null
    // when the library lacks that export.
    auto function = [&](const char* function_name) { return library_.entry().get_function(function_name); };
    get_device_ids = bind_entry<kx_device_get_device_ids_fn>(function("get_device_ids"));
    create = bind_entry<kx_device_create_fn>(function("create"));
    destroy = bind_entry<kx_device_destroy_fn>(function("destroy"));
    get_data = bind_entry<kx_device_get_data_fn>(function("get_data"));
    set_data = bind_entry<kx_device_get_data_fn>(function("set_data"));
    get_module_data = bind_entry<kx_device_get_module_data_fn>(function("get_module_data"));
    set_module_data = bind_entry<kx_device_get_module_data_fn>(function("set_module_data"));
}

}  // namespace kx
