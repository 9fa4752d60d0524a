/*
 * Hands out one Logger_record per class name from a mutex-guarded map held in a function-local
 * static; class_logger finds or makes a record and release_class_logger takes it out. Records sit
 * behind unique_ptr, so a returned reference stays valid while other names are added or removed.
 */
#include "logging/oru_log.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace oru {

namespace {

struct Class_loggers {
    // Records still held when the library unloads outlive the logger library
    // they bound, so they are let go without calling into it.
    ~Class_loggers()
    {
        for (auto& entry : records)
            entry.second->abandon();
    }

    std::mutex lock;
    std::map<std::string, std::unique_ptr<kx::Logger_record>, std::less<>> records;
};

Class_loggers& class_loggers()
{
    static Class_loggers loggers;
    return loggers;
}

}  // namespace

kx::Logger_record& class_logger(const char* name)
{
    Class_loggers& loggers = class_loggers();
    std::lock_guard<std::mutex> hold(loggers.lock);
    // The transparent std::less<> lets the lookup take a string_view without building a
    // std::string.
    auto found = loggers.records.find(std::string_view(name));
    if (found == loggers.records.end())
        found = loggers.records.emplace(name, std::make_unique<kx::Logger_record>(name)).first;
    return *found->second;
}

void release_class_logger(const char* name)
{
    Class_loggers& loggers = class_loggers();
    std::unique_ptr<kx::Logger_record> released;
    {
        std::lock_guard<std::mutex> hold(loggers.lock);
        auto found = loggers.records.find(std::string_view(name));
        if (found == loggers.records.end())
            return;
        // The record is moved out under the lock and destroyed when released leaves scope, after
        // the lock is let go.
        released = std::move(found->second);
        loggers.records.erase(found);
    }
}

}  // namespace oru
