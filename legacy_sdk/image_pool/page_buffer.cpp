/*
 * Allocates each buffer one page above the start of a platform page allocation. The allocation's
 * base and total size are kept just below the returned pointer, and release_page_buffer reads them
 * back to free it.
 */
#include "image_pool/page_buffer.h"

#include "platform/page_memory.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace oru {

namespace {

// Kept in the 16 bytes below the aligned start.
struct Block_record {
    void* base;
    std::size_t size;
};

}  // namespace

void* allocate_page_buffer(std::uint64_t size)
{
    std::size_t page = platform::page_size();
    if (size > std::numeric_limits<std::size_t>::max() - page)
        return nullptr;
    // Example: page 4096 and size 10000 give total 14096, start at base + 4096 and the record at
    // start - 16.
    std::size_t total = static_cast<std::size_t>(size) + page;
    auto* base = static_cast<unsigned char*>(platform::page_alloc(total));
    if (!base)
        return nullptr;
    unsigned char* start = base + page;
    Block_record record{base, total};
    std::memcpy(start - sizeof record, &record, sizeof record);
    return start;
}

void release_page_buffer(void* buffer)
{
    if (!buffer)
        return;
    Block_record record;
    std::memcpy(&record, static_cast<unsigned char*>(buffer) - sizeof record, sizeof record);
    platform::page_free(record.base, record.size);
}

}  // namespace oru
