// A module of the SDK loaded by file name and initialised through its module interface.
#pragma once

#include "kx_module_interface.h"
#include "platform/dynamic_library.h"

#include <string>

namespace kx {

// The five module-interface entry points a binder uses; each is always callable.
struct Module_interface {
    void* library = nullptr;
    kx_module_initialize_fn initialize = nullptr;
    kx_module_uninitialize_fn uninitialize = nullptr;
    kx_get_function_fn get_function = nullptr;
    kx_get_mod_attribute_value_fn get_attribute_value = nullptr;
    kx_module_get_name_fn get_name = nullptr;
};

// Loads a module and calls its kx_module_initialize; destruction calls its
// kx_module_uninitialize (also when initialisation failed) and unloads it.
// Thread contract: built and destroyed on one thread; lookups from any thread.
class Module_library {
public:
    // A bare file name resolves through the platform's library search; a path loads that file.
    explicit Module_library(const std::string& file);
    Module_library(const Module_library&) = delete;
    Module_library& operator=(const Module_library&) = delete;
    ~Module_library();

    // Set when the file did not load or its initialisation answered non-zero.
    bool failed() const { return failed_; }
    const Module_interface& entry() const { return interface_; }
    // An export beyond the module interface as the pointer type T; null when absent.
    template <class T>
    T symbol(const char* name) const
    {
        return library_.symbol<T>(name);
    }

private:
    bool failed_ = false;
    platform::Library library_;
    Module_interface interface_;
};

}  // namespace kx
