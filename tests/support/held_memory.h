// The memory a process holds, for tests that look for leaks over many cycles.
#pragma once

#include <cstddef>

#include "platform/process_usage.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_heap_size();
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

// The sanitizer's allocator maps regions as it likes and keeps freed blocks in
// quarantine: count what lies outside it, plus the heap blocks still in use.
inline std::size_t held_memory()
{
    return platform::process_private_bytes() - __sanitizer_get_heap_size() + __sanitizer_get_current_allocated_bytes();
}
#else
inline std::size_t held_memory() { return platform::process_private_bytes(); }
#endif
