/*
 * Binds the camera API to the module system and loads the device manager, keeping both in one heap
 * object that a single atomic pointer publishes. open_sdk_binding builds that object, loads the
 * manager library, fetches its entry points and only then publishes it. close_sdk_binding takes it
 * back, unloads the library and destroys it. main_api, log_enabled and write_log each load the
 * pointer and fall back to null entry points or silence when nothing is published.
 */
#include "camera_sdk/sdk_binding.h"

#include <atomic>
#include <memory>

#include "platform/dynamic_library.h"
#include "unified_sdk_main/kernel_binding.h"

namespace camera_sdk {

namespace {

constexpr const char* module_id = "KEXON_ORU_CAMERA_SDK";
constexpr const char* source_name = "kx_camera_sdk";

struct Sdk_binding {
    kx::Kernel_binding kernel{module_id};
    Main_module_api api;
};

// Written by open and close only, read by every call.
std::atomic<Sdk_binding*> sdk_binding{nullptr};

// All entry points are null and there is no library. Callers get this while no binding is
// published, so they test an entry point before calling it.
const Main_module_api closed_api;

template <class Function>
void fetch(const kx::Kernel_binding& kernel, void* library, const char* name, Function& entry)
{
    // Function is deduced from the member passed in, so one template serves every entry point
    // type.
    entry = reinterpret_cast<Function>(kernel.services().get_module_function(library, name));
}

void bind_main_module(Sdk_binding& binding)
{
    auto& kernel = binding.kernel;
    auto& api = binding.api;
    if (!kernel.failed()) {
        std::string file = platform::module_file_name("kexon_unified_sdk_main");
        api.main_library = kernel.services().load_module(file.c_str());
    }
    // The library is null both when the kernel binding failed and when loading failed; no entry
    // point is fetched in either case.
    if (!api.main_library) {
        api.failed = true;
        return;
    }
    void* library = api.main_library;
    fetch(kernel, library, "kx_open_sdk", api.kx_open_sdk);
    fetch(kernel, library, "kx_close_sdk", api.kx_close_sdk);
    fetch(kernel, library, "kx_get_device_ids", api.kx_get_device_ids);
    fetch(kernel, library, "kx_open_device", api.kx_open_device);
    fetch(kernel, library, "kx_close_device", api.kx_close_device);
    fetch(kernel, library, "kx_get_data", api.kx_get_data);
    fetch(kernel, library, "kx_set_data", api.kx_set_data);
    fetch(kernel, library, "kx_get_device_module_ids", api.kx_get_device_module_ids);
    fetch(kernel, library, "kx_device_module_get_data", api.kx_device_module_get_data);
    fetch(kernel, library, "kx_device_module_set_data", api.kx_device_module_set_data);
}

}  // namespace

void open_sdk_binding()
{
    if (sdk_binding.load())
        return;
    auto binding = std::make_unique<Sdk_binding>();
    bind_main_module(*binding);
    // The pointer is published only after every entry point is filled in, so a reader that sees it
    // sees a whole binding.
    sdk_binding = binding.release();
}

void close_sdk_binding()
{
    // exchange clears the pointer first, so later calls see the closed state; the unique_ptr then
    // destroys the binding, with its kernel binding, on return.
    std::unique_ptr<Sdk_binding> binding(sdk_binding.exchange(nullptr));
    if (binding && binding->api.main_library)
        binding->kernel.services().unload_module(binding->api.main_library);
}

const Main_module_api& main_api()
{
    auto* binding = sdk_binding.load();
    return binding ? binding->api : closed_api;
}

bool log_enabled(Log_level level)
{
    auto* binding = sdk_binding.load();
    if (!binding)
        return false;
    switch (level) {
    case Log_level::trace:
        return binding->kernel.wants(kx::log_trace);
    case Log_level::information:
        return binding->kernel.wants(kx::log_information);
    case Log_level::error:
        return binding->kernel.wants(kx::log_error);
    }
    return false;
}

void write_log(Log_level level, int line, const char* function, const char* text)
{
    auto* binding = sdk_binding.load();
    if (!binding)
        return;
    auto& kernel = binding->kernel;
    switch (level) {
    case Log_level::trace:
        kernel.trace(source_name, line, function, "%s", text);
        break;
    case Log_level::information:
        kernel.information(source_name, line, function, "%s", text);
        break;
    case Log_level::error:
        kernel.error(source_name, line, function, "%s", text);
        break;
    }
}

}  // namespace camera_sdk
