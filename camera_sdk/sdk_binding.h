// The camera API's hold on the module system: the kernel binding and the device
// manager's entry points. One per process while the SDK is open; built and
// destroyed by open and close, read by every other call.
#pragma once

#include "kexon_unified_sdk_main.h"
#include "kx_module_interface.h"

namespace camera_sdk {

// The device module every device call of the camera API names.
inline constexpr const char* camera_module_name = "KEXON_ORU_VN_CAMERA_DEVICE";

// The device manager's entry points; null when the manager did not load.
struct Main_module_api {
    void* main_library = nullptr;
    kx_open_sdk_fn kx_open_sdk = nullptr;
    kx_close_sdk_fn kx_close_sdk = nullptr;
    kx_get_device_ids_fn kx_get_device_ids = nullptr;
    kx_open_device_fn kx_open_device = nullptr;
    kx_close_device_fn kx_close_device = nullptr;
    kx_get_data_fn kx_get_data = nullptr;
    kx_get_data_fn kx_set_data = nullptr;
    kx_get_device_module_ids_fn kx_get_device_module_ids = nullptr;
    kx_device_module_get_data_fn kx_device_module_get_data = nullptr;
    kx_device_module_get_data_fn kx_device_module_set_data = nullptr;
    bool failed = false;
};

enum class Log_level { trace, information, error };

// Builds the binding when none exists (kernel bound, device manager loaded).
void open_sdk_binding();
// Unloads the device manager and unbinds the kernel; nothing when none exists.
void close_sdk_binding();

// The entry points of the open binding; all null while the SDK is closed.
const Main_module_api& main_api();

// Whether a line of the level would be written; false while the SDK is closed.
bool log_enabled(Log_level level);
// One log line through the kernel's logger; nothing while the SDK is closed.
void write_log(Log_level level, int line, const char* function, const char* text);

}  // namespace camera_sdk
