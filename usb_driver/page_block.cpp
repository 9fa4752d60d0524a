/*
 * Maps whole pages behind a header page that holds the total size, and hands out the address one
 * page in. Freeing steps back one page to read that size.
 */
#include "usb_driver/page_block.h"

#include "platform/page_memory.h"

#include <cstddef>

namespace usb {

void* page_block_alloc(std::uint64_t size)
{
    std::size_t page = platform::page_size();
    if (size > SIZE_MAX - 2 * page)
        return nullptr;
    // With 4096-byte pages, a size of 5000 rounds up to 8192, and the header page makes the total
    // 12288.
    std::size_t total = (static_cast<std::size_t>(size) + page - 1) / page * page + page;
    auto* base = static_cast<unsigned char*>(platform::page_alloc(total));
    if (!base)
        return nullptr;
    *reinterpret_cast<std::size_t*>(base) = total;
    return base + page;
}

void page_block_free(void* block)
{
    if (!block)
        return;
    unsigned char* base = static_cast<unsigned char*>(block) - platform::page_size();
    platform::page_free(base, *reinterpret_cast<std::size_t*>(base));
}

}  // namespace usb
