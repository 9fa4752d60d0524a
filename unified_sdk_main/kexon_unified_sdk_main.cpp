// The device manager's C entry points.
#include "kexon_unified_sdk_main.h"

#include "kx_module_interface.h"
#include "platform/dynamic_library.h"
#include "unified_sdk_main/device_manager.h"
#include "unified_sdk_main/kernel_binding.h"

#include <cinttypes>
#include <cstdint>
#include <memory>
#include <new>

namespace {

// This is passed as the source of every log line from these entry points.
constexpr const char* source = "kexon_unified_sdk_main";

// The open SDK. Opening and closing are made by one thread at a time and
// never while other calls run; in between both are only read.
struct Sdk {
    std::unique_ptr<kx::Kernel_binding> binding;
    std::unique_ptr<kx::Device_manager> manager;  // destroyed before the binding it allocates from
};

// Never destroyed: at process exit the kernel may already be finalised, so
// nothing is released from a static destructor. Static storage rather than the
// heap, so a library unloaded after kx_close_sdk leaves nothing allocated.
Sdk& sdk()
{
    // Placement new into static bytes builds the Sdk once, on first use, and its destructor never
    // runs.
    alignas(Sdk) static unsigned char storage[sizeof(Sdk)];
    static auto* open = new (storage) Sdk;
    return *open;
}

kx::Device_manager* manager()
{
    // This is null until open_sdk has finished and again after kx_close_sdk; every entry point
    // below treats null as not open.
    return sdk().manager.get();
}

// Storage comes from the kernel's allocator, which can refuse.
template <class Call>
int answer_or(int failure, Call&& call)
{
    // Only std::bad_alloc is turned into the failure code; any other exception passes on.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return failure;
    }
}

std::uintptr_t address(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

int open_sdk()
{
    Sdk& state = sdk();
    // Binding and manager are built locally first, so a kernel that did not load leaves the shared
    // state empty and nothing to close.
    auto binding = std::make_unique<kx::Kernel_binding>("KEXON_UNIFIED_SDK_MAIN");
    if (binding->failed()) {
        binding->error(source, __LINE__, "kx_open_sdk",
                       "Failed to open the SDK because we failed to load the kernel module!");
        binding->information(source, __LINE__, "kx_close_sdk", "About to close the SDK!");
        return KX_ERROR_OPEN_MODULE;
    }
    auto manager = std::make_unique<kx::Device_manager>(*binding);
    manager->discover(platform::this_module());
    // These are kept even when a module failed: the next kx_open_sdk answers the failure again
    // without rediscovering, and kx_close_sdk releases the half-open state.
    state.binding = std::move(binding);
    state.manager = std::move(manager);
    if (state.manager->failed()) {
        state.binding->error(source, __LINE__, "kx_open_sdk", "Failed to initialize the device manager!");
        return KX_ERROR_OPEN_MODULE;
    }
    state.binding->information(source, __LINE__, "kx_open_sdk", "Successfully opened the SDK!");
    return KX_OK;
}

}  // namespace

int kx_open_sdk(void)
{
    // Already open: the modules stay initialised once.
    if (kx::Device_manager* open = manager())
        return open->failed() ? KX_ERROR_OPEN_MODULE : KX_OK;
    // A bad_alloc during discovery becomes KX_ERROR_OPEN_MODULE with the shared state left unset.
    return answer_or(KX_ERROR_OPEN_MODULE, open_sdk);
}

int kx_close_sdk(void)
{
    Sdk& state = sdk();
    // Closing an SDK that was never opened, or is already closed, does nothing and answers KX_OK.
    if (!state.binding)
        return KX_OK;
    state.binding->information(source, __LINE__, "kx_close_sdk", "About to close the SDK!");
    // The manager goes first because its lists and texts free through the binding's allocator.
    state.manager.reset();
    state.binding.reset();
    return KX_OK;
}

int kx_get_device_ids(char* buffer, int size)
{
    if (!buffer)
        return KX_ERROR_INVALID_POINTER;
    // A non-positive size gets the same code as a closed SDK.
    if (size <= 0 || !manager())
        return KX_ERROR_INITIALIZATION;
    // manager() is read again inside the lambda; it cannot change meanwhile, since opening and
    // closing never run alongside other calls.
    return answer_or(KX_ERROR_GET_DATA, [&] { return manager()->get_device_ids(buffer, size); });
}

int kx_get_device_module_ids(char* buffer, int length)
{
    if (!buffer)
        return KX_ERROR_INVALID_POINTER;
    // This is checked before the not-open case so that buffer[0] is written only when there is
    // room for it.
    if (length <= 0)
        return KX_ERROR_INSUFFICIENT_BUFFER;
    if (!manager()) {
        buffer[0] = '\0';
        return KX_ERROR_INITIALIZATION;
    }
    return manager()->get_device_module_ids(buffer, length);
}

int kx_open_device(const char* module_name, const char* device_id, Device_handle** handle)
{
    if (!handle)
        return KX_ERROR_OPEN_DEVICE;
    *handle = nullptr;
    if (!manager())
        return KX_ERROR_OPEN_DEVICE;
    int status = answer_or(KX_ERROR_OPEN_DEVICE, [&] { return manager()->open_device(module_name, device_id, handle); });
    if (status == KX_OK)
        sdk().binding->information(source, __LINE__, "kx_open_device", "Successfully opened device %" PRIxPTR "!",
                                   address(*handle));
    return status;
}

int kx_close_device(Device_handle* handle)
{
    kx::Device_manager* open = manager();
    if (!open)
        return KX_ERROR_CLOSE_DEVICE;
    // A non-null manager means the binding is set, since open sets both together and close resets
    // the manager first.
    const kx::Kernel_binding& binding = *sdk().binding;
    binding.trace(source, __LINE__, "kx_close_device", "Closing device for handle %" PRIxPTR, address(handle));
    // Any non-OK answer, such as 10 for a handle that is not open, becomes KX_ERROR_CLOSE_DEVICE.
    if (open->close_device(handle) != KX_OK) {
        binding.error(source, __LINE__, "kx_close_device", "Failed to close device %" PRIxPTR "!", address(handle));
        return KX_ERROR_CLOSE_DEVICE;
    }
    binding.information(source, __LINE__, "kx_close_device", "Successfully closed device %" PRIxPTR "!",
                        address(handle));
    return KX_OK;
}

int kx_get_data(Device_handle* handle, const char* name, void* value, int size)
{
    kx::Device_manager* open = manager();
    // Handle checks are left to the manager; only a closed SDK is answered here.
    return open ? open->get_data(handle, name, value, size) : KX_ERROR_GET_DATA;
}

int kx_set_data(Device_handle* handle, const char* name, void* value, int size)
{
    kx::Device_manager* open = manager();
    return open ? open->set_data(handle, name, value, size) : KX_ERROR_SET_DATA;
}

int kx_device_module_get_data(const char* module_name, const char* name, void* value, int size)
{
    // find matches the exact module name and gives null for an unknown one, which is answered like
    // a closed SDK.
    kx::Device_module* module = manager() ? manager()->find(module_name) : nullptr;
    return module ? module->get_module_data(name, value, size) : KX_ERROR_GET_DATA;
}

int kx_device_module_set_data(const char* module_name, const char* name, void* value, int size)
{
    kx::Device_module* module = manager() ? manager()->find(module_name) : nullptr;
    return module ? module->set_module_data(name, value, size) : KX_ERROR_SET_DATA;
}

const char* kx_module_get_version(void)
{
    return "1.1.0.0_CC_VERSION";
}
