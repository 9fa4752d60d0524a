// Memory the process holds, for leak checks over many cycles.
#pragma once

#include "platform/process_usage.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_heap_size();
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace camera_test {

// The sanitizer's allocator keeps freed blocks in quarantine: count what lies
// outside its heap, plus the heap blocks still in use.
inline std::size_t held_memory()
{
#if defined(__SANITIZE_ADDRESS__)
    return platform::process_private_bytes() - __sanitizer_get_heap_size() + __sanitizer_get_current_allocated_bytes();
#else
    return platform::process_private_bytes();
#endif
}

}  // namespace camera_test
