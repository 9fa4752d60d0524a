/*
 * Builds the kernel's two lookup tables from fixed rows. Each service row holds its name,
 * prototype text, description and untyped entry point, and the attribute row's value is read by
 * calling a function. build_kernel_tables copies the rows, in order, into growable arrays whose
 * storage comes from the counted aligned allocator, so the tables themselves add to the "dynamic
 * memory allocated" total. Any allocation failure yields null, and find_row then serves lookups by
 * name.
 */
#include "unified_sdk_kernel/kernel_tables.h"

#include "unified_sdk_kernel/kernel_services.h"

#include <new>

namespace kernel {

namespace {

// One template covers every service signature; a caller must cast the pointer back to the exact
// type its row's prototype gives before calling it.
template <class Function>
void* entry(Function* function)
{
    return reinterpret_cast<void*>(function);
}

// The names are distinct, so find_row's first match is the only one; the prototype and description
// texts are not checked against the function.
const Function_row services[] = {
    {"load_module", "void* load_module (const char* name);", "This function will load the specified module.",
     entry(load_module)},
    {"unload_module", "int unload_module (void* module);", "This function will unload the specified module.",
     entry(unload_module)},
    {"get_module_function", "void* get_module_function (void* handle, const char* name);",
     "This function will get a pointer to the specified internal module function.", entry(get_module_function)},
    {"mem_alloc", "void* mem_alloc (unsigned int buffer_size);",
     "This function will dynamically allocate a memory buffer of the specified size.", entry(mem_alloc)},
    {"aligned_mem_alloc", "void* aligned_mem_alloc (unsigned int buffer_size, unsigned int alignment);",
     "This function will dynamically allocate an aligned memory buffer of the specified size and alignment.",
     entry(aligned_mem_alloc)},
    {"mem_free", "int mem_free (void* buffer);", "This function will deallocate the specified memory buffer.",
     entry(mem_free)},
    {"aligned_mem_free", "int aligned_mem_free (void* buffer);",
     "This function will deallocate the specified aligned memory buffer.", entry(aligned_mem_free)},
    {"get_logger", "void* get_logger (const char* module_id, const char* group_id);",
     "This function will return a logger handle identified using the supplied arguments.", entry(get_logger)},
    {"free_logger", "void* free_logger (const char* module_id, const char* group_id);",
     "This function will release the logger resources for the logger identified by the supplied arguments.",
     entry(free_logger)},
    {"log_trace",
     "void log_trace (void* logger, const char* file_name, int line, const char* function_name, const char* msg);",
     "This function will log the supplied string to the logger at the TRACE logging level.", entry(log_trace)},
    {"log_information",
     "void log_information (void* logger, const char* file_name, int line, const char* function_name, const char* "
     "msg);",
     "This function will log the supplied string to the logger at the INFORMATION logging level.",
     entry(log_information)},
    {"log_error",
     "void log_error (void* logger, const char* file_name, int line, const char* function_name, const char* msg);",
     "This function will log the supplied string to the logger at the ERROR logging level.", entry(log_error)},
    {"get_module_list", "void get_module_list (const char* directory, void* f, void* context);",
     "This function will execute the supplied function for every module that is found.", entry(get_module_list)},
    {"get_shared_library_path",
     "bool get_shared_library_path (void* library_handle, char* shared_library_path, int path_length);",
     "This function will return the full path to where the specified shared library resides on the file system.",
     entry(get_shared_library_path)},
};

// The value is a function, not a number, so each read reports the total at that moment.
const Attribute_row attributes[] = {
    {"dynamic memory allocated", "int", "The total dynamically allocated memory size in bytes.", allocated_bytes},
};

}  // namespace

// Rows hold pointers: the tables take 8-byte aligned counted blocks.
Kernel_tables::Kernel_tables() : functions(aligned_mem_alloc, aligned_mem_free), attributes(aligned_mem_alloc, aligned_mem_free)
{
}

std::unique_ptr<Kernel_tables> build_kernel_tables()
{
    // The nothrow form turns an out-of-memory into a null rather than an exception.
    std::unique_ptr<Kernel_tables> tables(new (std::nothrow) Kernel_tables);
    if (!tables)
        return nullptr;
    // A failed append returns null at once, and the unique_ptr destroys the partly filled tables.
    for (const Function_row& row : services)
        if (!tables->functions.append(row))
            return nullptr;
    for (const Attribute_row& row : attributes)
        if (!tables->attributes.append(row))
            return nullptr;
    return tables;
}

}  // namespace kernel
