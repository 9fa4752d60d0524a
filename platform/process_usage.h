// How much the process holds, for tests that look for leaks. Thread-safe.
#pragma once

#include <cstddef>

namespace platform {

// Threads of the process; 0 when the platform cannot tell.
std::size_t process_thread_count();

// Private memory the process has committed, in bytes; 0 when the platform cannot tell.
std::size_t process_private_bytes();

}  // namespace platform
