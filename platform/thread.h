// What the operating system knows of the calling thread. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Names the calling thread for debuggers and tools (may be shortened: Linux keeps 15 bytes).
void set_current_thread_name(const char* name);

// The calling thread's name; empty when it has none or the platform cannot tell.
std::string current_thread_name();

// The operating system's id of the calling thread.
std::uint32_t current_thread_id();

}  // namespace platform
