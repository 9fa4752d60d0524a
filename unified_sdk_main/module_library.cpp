#include "unified_sdk_main/module_library.h"

#include "platform/dynamic_library.h"
#include "unified_sdk_main/entry_stub.h"

namespace kx {

Module_library::Module_library(const std::string& file)
    : library_(file)
{
    auto find = [&](const char* name) { return library_.symbol<void*>(name); };
    interface_.library = library_.handle();
    interface_.initialize = bind_entry<kx_module_initialize_fn>(find("kx_module_initialize"));
    interface_.uninitialize = bind_entry<kx_module_uninitialize_fn>(find("kx_module_uninitialize"));
    interface_.get_function = bind_entry<kx_get_function_fn>(find("kx_get_function"));
    interface_.get_attribute_value = bind_entry<kx_get_mod_attribute_value_fn>(find("kx_get_mod_attribute_value"));
    interface_.get_name = bind_entry<kx_module_get_name_fn>(find("kx_module_get_name"));
    failed_ = !library_ || interface_.initialize() != KX_OK;
}

Module_library::~Module_library()
{
    interface_.uninitialize();
}

}  // namespace kx
