/*
 * Reports thread count and data segment size by scanning /proc/self/status for a named line.
 */
#include "platform/process_usage.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// A "Name:   value" line of /proc/self/status.
std::size_t status_value(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    std::size_t value = 0;
    std::size_t name_length = std::strlen(name);
    while (std::fgets(line, sizeof line, status)) {
        // The colon right after the name keeps a longer field that shares the prefix from
        // matching.
        if (std::strncmp(line, name, name_length) == 0 && line[name_length] == ':') {
            // A value that fails to parse leaves 0.
            std::sscanf(line + name_length + 1, "%zu", &value);
            break;
        }
    }
    std::fclose(status);
    return value;
}

}  // namespace

std::size_t process_thread_count() { return status_value("Threads"); }

// VmData is given in kB: "VmData: 2048 kB" gives 2097152.
std::size_t process_private_bytes() { return status_value("VmData") * 1024; }

}  // namespace platform
