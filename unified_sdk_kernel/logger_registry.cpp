/*
 * Keeps one logger record per (module id, group id) address pair in a process-wide map behind one
 * mutex, creating records on first request and destroying them on release. The kernel's get_logger
 * and log services hand a record's address out as an opaque handle and cast it back when writing.
 * kx_log_enabled lets a holder ask whether a level would be written.
 */
#include "unified_sdk_kernel/logger_registry.h"

#include "kx_export.h"
#include "kx_module_interface.h"
#include "unified_sdk_kernel/kernel_services.h"

#include <map>
#include <mutex>
#include <utility>

namespace kernel {

namespace {

using Key = std::pair<const void*, const void*>;

// Nodes live on the ordinary heap, so logging never enters the counted allocator.
// Thread contract: every access holds the mutex.
struct Registry {
    std::mutex mutex;
    // A map node never moves, so a handed-out record address stays valid until its own pair is
    // released, whatever else is added or erased.
    std::map<Key, kx::Logger_record> records;

    // At library unload the logger library may be gone already, and unloading
    // libraries there is unsafe: the records let go of it without calls.
    ~Registry()
    {
        for (auto& entry : records)
            entry.second.abandon();
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

void log_message(void* logger, int level, const char* file_name, int line, const char* function_name,
                 const char* msg)
{
    // The text goes in as a "%s" argument, so any '%' in it is printed as it stands.
    if (logger)
        static_cast<kx::Logger_record*>(logger)->log(level, file_name, line, function_name, "%s", msg);
}

}  // namespace

kx::Logger_record* acquire_logger(const char* module_id, const char* group_id)
{
    Registry& logs = registry();
    std::lock_guard lock(logs.mutex);
    Key key(module_id, group_id);
    auto found = logs.records.find(key);
    if (found == logs.records.end())
        found = logs.records.emplace(key, kx::Logger_record(module_id, group_id)).first;
    return &found->second;
}

void release_logger(const char* module_id, const char* group_id)
{
    Registry& logs = registry();
    std::lock_guard lock(logs.mutex);
    // Erasing an absent pair does nothing; handles returned earlier for this pair no longer name a
    // record.
    logs.records.erase(Key(module_id, group_id));
}

void* get_logger(const char* module_id, const char* group_id)
{
    return acquire_logger(module_id, group_id);
}

void* free_logger(const char* module_id, const char* group_id)
{
    release_logger(module_id, group_id);
    return nullptr;
}

void log_trace(void* logger, const char* file_name, int line, const char* function_name, const char* msg)
{
    log_message(logger, kx::log_trace, file_name, line, function_name, msg);
}

void log_information(void* logger, const char* file_name, int line, const char* function_name, const char* msg)
{
    log_message(logger, kx::log_information, file_name, line, function_name, msg);
}

void log_error(void* logger, const char* file_name, int line, const char* function_name, const char* msg)
{
    log_message(logger, kx::log_error, file_name, line, function_name, msg);
}

}  // namespace kernel

KX_EXPORT int kx_log_enabled(void* logger, int level)
{
    return logger && static_cast<kx::Logger_record*>(logger)->wants(level) ? 1 : 0;
}
