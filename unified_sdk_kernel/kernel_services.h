// The fourteen services the kernel hands out through its function table.
// All may be called from any thread.
#pragma once

#include <cstdint>

namespace kernel {

void* load_module(const char* name);
int unload_module(void* module);
void* get_module_function(void* handle, const char* name);

void* mem_alloc(unsigned int buffer_size);
void* aligned_mem_alloc(unsigned int buffer_size, unsigned int alignment);
int mem_free(void* buffer);
int aligned_mem_free(void* buffer);
// Bytes the four allocation services hold, the "dynamic memory allocated" attribute.
std::int64_t allocated_bytes();

void* get_logger(const char* module_id, const char* group_id);
void* free_logger(const char* module_id, const char* group_id);
void log_trace(void* logger, const char* file_name, int line, const char* function_name, const char* msg);
void log_information(void* logger, const char* file_name, int line, const char* function_name, const char* msg);
void log_error(void* logger, const char* file_name, int line, const char* function_name, const char* msg);

void get_module_list(const char* directory, void* f, void* context);
bool get_shared_library_path(void* library_handle, char* shared_library_path, int path_length);

}  // namespace kernel
