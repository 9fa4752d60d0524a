/* The module interface every loadable module of the SDK exports, the kernel's
 * services fetched through it, and the status codes of the C entry points.
 * Modules are bound by name at run time: these are the types of the entry
 * points, not import declarations. */
#ifndef KX_MODULE_INTERFACE_H
#define KX_MODULE_INTERFACE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status of the C entry points of the kernel, device manager, device modules and camera API. */
enum kx_unified_error_code {
    KX_OK = 0,                           /* "No error" */
    KX_ERROR_MEMORY_DEALLOCATE = 1,      /* "error - Memory deallocate error" */
    KX_ERROR_TOO_MANY_FUNCTIONS = 2,     /* "error - Too many internal functions requested" */
    KX_ERROR_OPEN_MODULE = 3,            /* "error - Failed to open module" */
    KX_ERROR_MAP_FUNCTION = 4,           /* "error - Failed to map function" */
    KX_ERROR_OBJECT_NOT_FOUND = 5,       /* "error - Object not found" */
    KX_ERROR_GET_DATA = 6,               /* "error - Get data failed" */
    KX_ERROR_SET_DATA = 7,               /* "error - Set data failed" */
    KX_ERROR_INITIALIZATION = 8,         /* "error - Initialization failure" */
    KX_ERROR_OPEN_DEVICE = 9,            /* "error - Failed to open device" */
    KX_ERROR_CLOSE_DEVICE = 10,          /* "error - Failed to close device" */
    KX_ERROR_START_DEVICE = 11,          /* "error - Failed to start device" */
    KX_ERROR_STOP_DEVICE = 12,           /* "error - Failed to stop device" */
    KX_ERROR_COMMUNICATION = 13,         /* "error - Communication failure" */
    KX_ERROR_DEVICE_DISCONNECTED = 14,   /* "error - Device disconnected" */
    KX_ERROR_INSUFFICIENT_BUFFER = 15,   /* "error - Insufficient buffer size" */
    KX_ERROR_INVALID_POINTER = 16        /* "error - Invalid pointer" */
};

/* Module type texts answered by kx_module_get_type. */
#define KX_MODULE_TYPE_CORE "CORE"
#define KX_MODULE_TYPE_DEVICE "DEVICE"

/* Log levels of logger handles. */
enum kx_log_level { KX_LOG_ERROR = 0, KX_LOG_INFORMATION = 1, KX_LOG_TRACE = 2 };

/* Module interface entry points. */
typedef int (*kx_module_initialize_fn)(void);
typedef int (*kx_module_uninitialize_fn)(void);
typedef const char* (*kx_module_get_name_fn)(void);
typedef const char* (*kx_module_get_type_fn)(void);
typedef const char* (*kx_module_get_version_fn)(void);
typedef unsigned (*kx_get_num_mod_attributes_fn)(void);
typedef const char* (*kx_get_mod_attribute_text_fn)(unsigned index); /* type, name, desc */
typedef int64_t (*kx_get_mod_attribute_value_fn)(const char* name);
typedef unsigned (*kx_get_mod_functions_fn)(void);
typedef const char* (*kx_get_function_text_fn)(unsigned index); /* name, prototype, description */
typedef void* (*kx_get_function_fn)(const char* name);
typedef int (*kx_set_function_fn)(const char* name, void* function);
typedef int (*kx_get_function_table_fn)(unsigned count, void** destination);

/* Kernel services, fetched by name through kx_get_function. */
typedef void* (*kx_load_module_fn)(const char* name);
typedef int (*kx_unload_module_fn)(void* module);
typedef void* (*kx_get_module_function_fn)(void* handle, const char* name);
typedef void* (*kx_mem_alloc_fn)(unsigned int buffer_size);
typedef void* (*kx_aligned_mem_alloc_fn)(unsigned int buffer_size, unsigned int alignment);
typedef int (*kx_mem_free_fn)(void* buffer);
typedef int (*kx_aligned_mem_free_fn)(void* buffer);
typedef void* (*kx_get_logger_fn)(const char* module_id, const char* group_id);
typedef void* (*kx_free_logger_fn)(const char* module_id, const char* group_id);
typedef void (*kx_log_fn)(void* logger, const char* file_name, int line, const char* function_name,
                          const char* msg); /* log_trace, log_information, log_error */
typedef void (*kx_module_file_fn)(void* context, const char* file_name);
typedef void (*kx_get_module_list_fn)(const char* directory, void* f, void* context); /* f: kx_module_file_fn */
typedef bool (*kx_get_shared_library_path_fn)(void* library_handle, char* shared_library_path, int path_length);

/* Exported by the kernel library by this name, beside its function table:
 * non-zero when a line of the level (enum kx_log_level) through the Logger
 * handle would be written, so that a caller may leave a line nobody takes
 * unformatted. 0 for a null handle. */
#define KX_LOG_ENABLED_EXPORT "kx_log_enabled"
typedef int (*kx_log_enabled_fn)(void* logger, int level);

/* Device functions a device module answers through kx_get_function. */
typedef int (*kx_device_get_device_ids_fn)(char* buffer, int size);
typedef int (*kx_device_create_fn)(const char* device_id, void** device);
typedef int (*kx_device_destroy_fn)(void* device);
typedef int (*kx_device_get_data_fn)(void* device, const char* name, void* value, int size); /* also set_data */
typedef int (*kx_device_get_module_data_fn)(const char* name, void* value, int size); /* also set_module_data */

#ifdef __cplusplus
}
#endif

#endif
