#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>

namespace platform {

// Names the calling thread, reads its name back, and gets its kernel thread id.
void set_current_thread_name(const char* name)
{
    // Linux refuses names over 15 bytes; copying at most 15 keeps the terminator and makes long
    // names succeed shortened.
    char shortened[16] = {};
    std::strncpy(shortened, name ? name : "", sizeof shortened - 1);
    pthread_setname_np(pthread_self(), shortened);
}

std::string current_thread_name()
{
    char name[16] = {};
    return pthread_getname_np(pthread_self(), name, sizeof name) == 0 ? std::string(name) : std::string();
}

std::uint32_t current_thread_id() { return static_cast<std::uint32_t>(gettid()); }

}  // namespace platform
