#include "unified_sdk_main/device_manager.h"

#include "platform/directory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kx {

namespace {

constexpr const char* source = "device_manager";

// Room for eight device ids of 128 characters, each with its ',', the closing
// '.' and a terminator: the longest list a device module writes.
constexpr int device_ids_room = 8 * (128 + 1) + 2;

// The directory buffer is one byte longer than the kernel is told, so the
// directory always ends in a terminator.
constexpr int directory_room = 1024;

std::uintptr_t address(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

struct Discovery {
    Device_manager* manager;
    std::string directory;
};

// Copies text into a buffer of size bytes, cut to fit and always terminated;
// true when it fitted whole. The rest of the buffer is cleared.
bool copy_terminated(std::string_view text, char* buffer, int size)
{
    auto room = static_cast<std::size_t>(size);
    std::size_t copied = std::min(text.size(), room - 1);
    std::memcpy(buffer, text.data(), copied);
    std::memset(buffer + copied, 0, room - copied);
    return copied == text.size();
}

// The module name of a device module; null for any other library, including
// one whose type is null.
const char* device_module_name(const Kernel_services& kernel, void* library)
{
    auto get_type = reinterpret_cast<kx_module_get_type_fn>(kernel.get_module_function(library, "kx_module_get_type"));
    const char* type = get_type ? get_type() : nullptr;
    if (!type || std::strcmp(type, KX_MODULE_TYPE_DEVICE) != 0)
        return nullptr;
    auto get_name = reinterpret_cast<kx_module_get_name_fn>(kernel.get_module_function(library, "kx_module_get_name"));
    return get_name ? get_name() : nullptr;
}

}  // namespace

Device_manager::Device_manager(const Kernel_binding& binding)
    : binding_(binding),
      modules_(Kernel_allocator<Device_module>(binding)),
      module_names_(Kernel_allocator<char>(binding)),
      open_devices_(binding)
{
}

Device_manager::~Device_manager()
{
    // Devices first: a module is never uninitialised under a device it made.
    while (Device_handle* handle = open_devices_.any())
        close(handle);
    while (!modules_.empty())
        modules_.pop_front();
}

void Device_manager::discover(void* own_module)
{
    char directory[directory_room + 1] = {};
    if (!binding_.services().get_shared_library_path(own_module, directory, directory_room)) {
        binding_.error(source, __LINE__, "Device_manager::Discover_device_modules",
                       "Failed to get the full path to the main module DLL!");
        return;
    }
    Discovery discovery{this, directory};
    binding_.services().get_module_list(directory, reinterpret_cast<void*>(&discover_module_callback), &discovery);
    if (!module_names_.empty())
        module_names_.pop_back();  // the ',' after the last name
}

void Device_manager::discover_module_callback(void* context, const char* file_name)
{
    auto* discovery = static_cast<Discovery*>(context);
    discovery->manager->process_module(discovery->directory, file_name);
}

void Device_manager::process_module(const std::string& directory, const char* file_name)
{
    // Loaded from where it was found: a bare name could resolve to another file.
    // Joined as 8-bit text: the folder stays as the system named it.
    std::string path = platform::join_path(directory, file_name);
    const Kernel_services& kernel = binding_.services();
    void* probe = kernel.load_module(path.c_str());
    if (!probe)
        return;
    const char* name = device_module_name(kernel, probe);
    if (!name) {
        kernel.unload_module(probe);
        return;
    }
    binding_.trace(source, __LINE__, "Device_manager::Process_module",
                   "module file name = %s, module_name = %s, handle = %" PRIxPTR, file_name, name, address(probe));

    Device_module& module = modules_.emplace_back(path, name, binding_);
    // The module holds its own load now; the probe's is given back.
    kernel.unload_module(probe);
    if (module.failed()) {
        binding_.error(source, __LINE__, "Device_manager::Process_module", "Failed to initialize module %s",
                       module.name().c_str());
        modules_.pop_back();
        failed_ = true;
        return;
    }
    module_names_ += module.name();
    module_names_ += ',';
}

Device_module* Device_manager::find(const char* module_name)
{
    if (!module_name)
        return nullptr;
    std::string_view wanted(module_name);
    for (Device_module& module : modules_)
        if (std::string_view(module.name()) == wanted)
            return &module;
    return nullptr;
}

int Device_manager::open_device(const char* module_name, const char* device_id, Device_handle** handle)
{
    binding_.trace(source, __LINE__, "Device_manager::open_device", "in Device_manager::open_device!");
    Device_module* module = find(module_name);
    if (!module || !device_id)
        return KX_ERROR_OPEN_DEVICE;
    binding_.trace(source, __LINE__, "Device_manager::open_device", "returned module = %" PRIxPTR, address(module));
    void* device = nullptr;
    if (module->create(device_id, &device) != KX_OK)
        return KX_ERROR_OPEN_DEVICE;
    try {
        *handle = open_devices_.add(device, *module);
    } catch (...) {
        module->destroy(device);  // no device is left without a handle
        throw;
    }
    return KX_OK;
}

int Device_manager::close_device(Device_handle* handle)
{
    return close(handle) ? KX_OK : KX_ERROR_CLOSE_DEVICE;
}

// Only handles this manager handed out and has not closed yet.
bool Device_manager::close(Device_handle* handle)
{
    auto closed = open_devices_.remove(handle);
    if (closed)
        closed->module->destroy(closed->device);
    return closed.has_value();
}

int Device_manager::get_data(Device_handle* handle, const char* name, void* value, int size)
{
    Open_devices::Call call(open_devices_, handle);
    return call ? handle->module->get_data(handle->device, name, value, size) : KX_ERROR_GET_DATA;
}

int Device_manager::set_data(Device_handle* handle, const char* name, void* value, int size)
{
    Open_devices::Call call(open_devices_, handle);
    return call ? handle->module->set_data(handle->device, name, value, size) : KX_ERROR_SET_DATA;
}

int Device_manager::get_device_ids(char* buffer, int size)
{
    Kernel_string list{Kernel_allocator<char>(binding_)};
    Kernel_string ids(device_ids_room, '\0', Kernel_allocator<char>(binding_));
    for (Device_module& module : modules_) {
        std::fill(ids.begin(), ids.end(), '\0');
        int status = module.get_device_ids(ids.data(), device_ids_room);
        if (status != KX_OK) {
            binding_.error(source, __LINE__, "Device_manager::get_device_ids",
                           "Failed to get the device ids of module %s (%d)", module.name().c_str(), status);
            copy_terminated("", buffer, size);
            return KX_ERROR_GET_DATA;
        }
        list += module.name();
        list += ':';
        list.append(ids.begin(), std::find(ids.begin(), ids.end(), '\0'));  // bounded: the module may fill it all
        list += '.';
    }
    return copy_terminated(list, buffer, size) ? KX_OK : KX_ERROR_INITIALIZATION;
}

int Device_manager::get_device_module_ids(char* buffer, int length) const
{
    return copy_terminated(module_names_, buffer, length) ? KX_OK : KX_ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace kx
