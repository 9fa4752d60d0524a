#include "unified_sdk_kernel/kernel_log.h"

#include "unified_sdk_kernel/logger_registry.h"

#include <atomic>

namespace kernel {

namespace {

// The registry keys by address: these two arrays name the kernel's record.
constexpr char module_id[] = "KEXON_UNIFIED_SDK_KERNEL";
constexpr char group_id[] = "";

std::atomic<kx::Logger_record*> own_logger{nullptr};

kx::Logger_record& logger()
{
    kx::Logger_record* record = own_logger.load(std::memory_order_acquire);
    if (!record) {
        record = acquire_logger(module_id, group_id);
        own_logger.store(record, std::memory_order_release);
    }
    return *record;
}

}  // namespace

void log(int level, const char* source, int line, const char* function_name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logger().vlog(level, source, line, function_name, format, arguments);
    va_end(arguments);
}

void release_own_logger()
{
    // Cleared first, so no line is written through a record being destroyed.
    own_logger.store(nullptr, std::memory_order_release);
    release_logger(module_id, group_id);
}

}  // namespace kernel
