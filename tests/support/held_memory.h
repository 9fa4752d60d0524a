// Memory the process holds, for leak checks over many cycles (shared by the
// cycle tests of every stack).
#pragma once

#include "platform/process_usage.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" std::size_t __sanitizer_get_heap_size();
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace camera_test {

// The address sanitizer's allocator keeps freed blocks in quarantine: count
// what lies outside its heap, plus the heap blocks still in use. The thread
// sanitizer's own state grows with every thread the process has had, so there
// only the heap blocks in use count (the other configurations see the rest).
inline std::size_t held_memory()
{
#if defined(__SANITIZE_ADDRESS__)
    return platform::process_private_bytes() - __sanitizer_get_heap_size() + __sanitizer_get_current_allocated_bytes();
#elif defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return platform::process_private_bytes();
#endif
}

}  // namespace camera_test
