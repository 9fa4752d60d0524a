// The kernel's platform steps: each logs its own trace line (source
// "kernel_win") before it asks the platform layer.
#pragma once

#include <cstddef>
#include <string>

namespace kernel {

void* mem_alloc_win(std::size_t size);
// False when the platform refuses.
bool mem_free_win(void* block, std::size_t size);

void* load_module_win(const char* name);
// False when the platform refuses.
bool unload_module_win(void* module);
void* get_module_function_win(void* handle, const char* name);

// Full path of a loaded library's file (a null handle names the executable); empty on failure.
std::string get_shared_library_path_win(void* library_handle);

}  // namespace kernel
