// The per-user folder, with an in-process override for tests: the system is
// configured by calls, never by environment variables.
#include <mutex>

#include "platform/directory.h"

namespace platform {
namespace {

std::mutex override_mutex;
std::string override_folder;  // guarded by override_mutex

}  // namespace

std::string local_app_data_folder()
{
    {
        std::lock_guard lock(override_mutex);
        if (!override_folder.empty()) return override_folder;
    }
    return system_local_app_data_folder();
}

void set_local_app_data_override(const std::string& folder)
{
    std::lock_guard lock(override_mutex);
    override_folder = folder;
}

}  // namespace platform
