/* The device SDK (kexon_unified_sdk_main): finds the device modules installed
 * beside it, lists their devices, opens and closes devices and passes data
 * calls to the module that owns a device. Status codes are kx_unified_error_code. */
#ifndef KEXON_UNIFIED_SDK_MAIN_H
#define KEXON_UNIFIED_SDK_MAIN_H

#include "kx_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open device; opaque. */
typedef struct Device_handle Device_handle;

/* Binds the kernel and discovers the device modules. 0; 3 when the kernel
 * cannot be bound or a device module failed to initialise (the others stay usable).
 * Opening while open changes nothing. */
KX_EXPORT int kx_open_sdk(void);
/* Closes the devices still open, releases the device modules and the kernel. 0. */
KX_EXPORT int kx_close_sdk(void);

/* "NAME:ids." for every device module, in discovery order, into size bytes.
 * 0; 8 when it does not fit (the text is cut and terminated) or the SDK is
 * closed; 6 when a module cannot list its devices; 16 for a null buffer. */
KX_EXPORT int kx_get_device_ids(char* buffer, int size);
/* The module names, comma-separated, into length bytes (terminator included).
 * 0; 15 when they do not fit (cut and terminated); 16 for a null buffer; 8 when the SDK is closed. */
KX_EXPORT int kx_get_device_module_ids(char* buffer, int length);

/* 0 and the handle; 9 and a null handle for an unknown module, a device the module cannot open or a closed SDK. */
KX_EXPORT int kx_open_device(const char* module_name, const char* device_id, Device_handle** handle);
/* 0; 10 for a handle that is null, already closed or not from this SDK. Waits
 * for the data calls inside the device to return (end a wait for a frame with
 * "stop" first). A closed handle never becomes valid again. */
KX_EXPORT int kx_close_device(Device_handle* handle);

/* The owning module's answer, arguments passed unchanged; 6 (get) or 7 (set)
 * for a handle that is not open (null, closed, not from this SDK) or a closed SDK. */
KX_EXPORT int kx_get_data(Device_handle* handle, const char* name, void* value, int size);
KX_EXPORT int kx_set_data(Device_handle* handle, const char* name, void* value, int size);

/* The named module's answer, arguments passed unchanged; 6 (get) or 7 (set) for an unknown module or a closed SDK. */
KX_EXPORT int kx_device_module_get_data(const char* module_name, const char* name, void* value, int size);
KX_EXPORT int kx_device_module_set_data(const char* module_name, const char* name, void* value, int size);

/* "1.1.0.0_CC_VERSION", open or not. */
KX_EXPORT const char* kx_module_get_version(void);

/* Types of the entry points, for binders that resolve them by name. */
typedef int (*kx_open_sdk_fn)(void);
typedef int (*kx_close_sdk_fn)(void);
typedef int (*kx_get_device_ids_fn)(char* buffer, int size);
typedef int (*kx_get_device_module_ids_fn)(char* buffer, int length);
typedef int (*kx_open_device_fn)(const char* module_name, const char* device_id, Device_handle** handle);
typedef int (*kx_close_device_fn)(Device_handle* handle);
typedef int (*kx_get_data_fn)(Device_handle* handle, const char* name, void* value, int size); /* also kx_set_data */
typedef int (*kx_device_module_get_data_fn)(const char* module_name, const char* name, void* value,
                                            int size); /* also kx_device_module_set_data */

#ifdef __cplusplus
}
#endif

#endif
