// Page memory straight from the operating system. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Size of one page in bytes.
std::size_t page_size();

// Zeroed, readable and writable pages covering at least size bytes; null when refused.
void* page_alloc(std::size_t size);

// Releases a whole block from page_alloc; size is the size it was asked with.
// False when the platform refuses.
bool page_free(void* block, std::size_t size);

// Physical memory the system can give new allocations without swapping, in
// bytes, cache it would drop for them included; 0 when the platform cannot tell.
std::uint64_t available_physical_memory();

// Makes the whole pages in [pages, pages + size) fault on any access, as a guard
// behind a buffer; pages lie inside a page_alloc block. False when refused.
bool page_guard(void* pages, std::size_t size);

}  // namespace platform
