// The kernel's module interface: reference-counted initialisation and the
// readers of its function and attribute tables.
#include "kx_export.h"
#include "kx_module_interface.h"
#include "unified_sdk_kernel/kernel_log.h"
#include "unified_sdk_kernel/kernel_tables.h"

#include <atomic>
#include <mutex>

namespace {

// Source tag passed to every log call in this file.
constexpr const char* source = "kernel";

// Guards the first-initialise and last-uninitialise transitions, so two
// binders starting or stopping at once never build or destroy twice.
std::mutex transitions;
// Counts the kx_module_initialize calls that succeeded and are not yet matched by
// kx_module_uninitialize. It is read and written only under transitions.
int reference_count = 0;

// Readers may run on any thread while a binder holds the kernel initialised.
std::atomic<kernel::Kernel_tables*> current_tables{nullptr};

// This acquire load pairs with the release store in module_specific_init, so a reader that gets a
// non-null pointer also sees the tables fully built. Null means the kernel is not initialised.
kernel::Kernel_tables* tables()
{
    return current_tables.load(std::memory_order_acquire);
}

int module_specific_init()
{
    // On failure nothing is published, and current_tables stays null.
    std::unique_ptr<kernel::Kernel_tables> built = kernel::build_kernel_tables();
    if (!built)
        return KX_ERROR_INITIALIZATION;
    current_tables.store(built.release(), std::memory_order_release);
    kernel::log(kx::log_trace, source, __LINE__, "module_specific_init", "Successfully initialized the kernel module!");
    return KX_OK;
}

void module_specific_uninit()
{
    kernel::log(kx::log_trace, source, __LINE__, "module_specific_uninit", "Uninitializing the kernel module!");
    // The pointer is cleared before deletion, so readers that arrive afterwards get null and
    // return empty results.
    delete current_tables.exchange(nullptr, std::memory_order_acq_rel);
    // The logger is released last, after the final trace line has been written.
    kernel::release_own_logger();
}

// Returns null when the kernel is uninitialised, or when index is at or past the end, because at()
// checks the bound.
const kernel::Function_row* function_row(unsigned index)
{
    kernel::Kernel_tables* built = tables();
    return built ? built->functions.at(index) : nullptr;
}

const kernel::Attribute_row* attribute_row(unsigned index)
{
    kernel::Kernel_tables* built = tables();
    return built ? built->attributes.at(index) : nullptr;
}

}  // namespace

KX_EXPORT const char* kx_module_get_type(void)
{
    return KX_MODULE_TYPE_CORE;
}

KX_EXPORT const char* kx_module_get_name(void)
{
    return "KEXON_UNIFIED_SDK_KERNEL";
}

KX_EXPORT const char* kx_module_get_version(void)
{
    return "BUILD_VERSION";
}

KX_EXPORT int kx_module_initialize(void)
{
    std::lock_guard lock(transitions);
    // Only the first binder builds the tables. A failure returns before the count rises, so the
    // count stays at 0 and the next call tries to build again.
    if (reference_count == 0) {
        int status = module_specific_init();
        if (status != KX_OK)
            return status;
    }
    ++reference_count;
    return KX_OK;
}

KX_EXPORT int kx_module_uninitialize(void)
{
    std::lock_guard lock(transitions);
    // An unmatched call changes nothing rather than driving the count below zero.
    if (reference_count == 0)
        return KX_OK;
    // Only the call that takes the count from 1 to 0 destroys the tables.
    if (--reference_count == 0)
        module_specific_uninit();
    return KX_OK;
}

KX_EXPORT unsigned kx_get_num_mod_attributes(void)
{
    kernel::Kernel_tables* built = tables();
    // Returns zero while uninitialised, so a caller looping up to this count reads nothing.
    return built ? static_cast<unsigned>(built->attributes.size()) : 0;
}

KX_EXPORT const char* kx_get_mod_attribute_type(unsigned index)
{
    const kernel::Attribute_row* row = attribute_row(index);
    return row ? row->type : "";
}

KX_EXPORT const char* kx_get_mod_attribute_name(unsigned index)
{
    const kernel::Attribute_row* row = attribute_row(index);
    return row ? row->name : "";
}

KX_EXPORT const char* kx_get_mod_attribute_desc(unsigned index)
{
    const kernel::Attribute_row* row = attribute_row(index);
    return row ? row->description : "";
}

KX_EXPORT int64_t kx_get_mod_attribute_value(const char* name)
{
    kernel::log(kx::log_trace, source, __LINE__, "get_mod_attr_value", "Getting attribute value for %s",
                name ? name : "");
    kernel::Kernel_tables* built = tables();
    // A name missing from the table, or an uninitialised kernel, gives 0, the same answer as a row
    // whose value is 0.
    const kernel::Attribute_row* row = built ? kernel::find_row(built->attributes, name) : nullptr;
    return row ? row->value() : 0;
}

KX_EXPORT unsigned kx_get_mod_functions(void)
{
    kernel::Kernel_tables* built = tables();
    return built ? static_cast<unsigned>(built->functions.size()) : 0;
}

// No caller uses it: it answers the empty text for any index.
KX_EXPORT const char* kx_get_function_name(unsigned)
{
    return "";
}

KX_EXPORT const char* kx_get_function_prototype(unsigned index)
{
    const kernel::Function_row* row = function_row(index);
    return row ? row->prototype : "";
}

KX_EXPORT const char* kx_get_function_description(unsigned index)
{
    const kernel::Function_row* row = function_row(index);
    return row ? row->description : "";
}

KX_EXPORT void* kx_get_function(const char* name)
{
    kernel::log(kx::log_trace, source, __LINE__, "get_mod_func", "Getting module function: %s", name ? name : "");
    kernel::Kernel_tables* built = tables();
    // Returns null for an unknown name or while uninitialised.
    const kernel::Function_row* row = built ? kernel::find_row(built->functions, name) : nullptr;
    return row ? row->function : nullptr;
}

// No caller uses it: the kernel's table is fixed.
KX_EXPORT int kx_set_function(const char*, void*)
{
    return KX_OK;
}

KX_EXPORT int kx_get_function_table(unsigned count, void** destination)
{
    // A count of zero needs no destination and succeeds at once.
    if (count && !destination)
        return KX_ERROR_INVALID_POINTER;
    for (unsigned i = 0; i < count; ++i) {
        const kernel::Function_row* row = function_row(i);
        // A count larger than the table, or any nonzero count while uninitialised, fails here. The
        // entries before i have already been written.
        if (!row)
            return KX_ERROR_TOO_MANY_FUNCTIONS;
        destination[i] = row->function;
    }
    // Logged only when every requested entry was filled.
    kernel::log(kx::log_trace, source, __LINE__, "get_mod_func_list_from_top", "Successively returned the function table!");
    return KX_OK;
}
