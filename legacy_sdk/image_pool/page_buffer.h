// Page-aligned sample buffers of the image pool and of post-processing. The
// start of each buffer is aligned for the vector kernels; what is needed to
// release it is kept just below that start.
#pragma once

#include <cstdint>

namespace oru {

// A zeroed buffer of at least size bytes starting on a page boundary; null
// when memory is refused or the size cannot be addressed.
void* allocate_page_buffer(std::uint64_t size);

// Releases a buffer of allocate_page_buffer; null does nothing.
void release_page_buffer(void* buffer);

}  // namespace oru
