// Page-granular memory for the transport's records: whole pages plus one more,
// which holds the block's size. Thread-safe.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace usb {

// Zero-filled, page-aligned room for size bytes; null when refused.
void* page_block_alloc(std::uint64_t size);
// Releases a block from page_block_alloc; null is ignored.
void page_block_free(void* block);

// An object of T in a page block of its own, with extra bytes behind it.
template <class T, class... Args>
T* page_new_with(std::uint64_t extra, Args&&... args)
{
    void* block = page_block_alloc(sizeof(T) + extra);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void page_delete(T* object)
{
    if (object) {
        object->~T();
        page_block_free(object);
    }
}

}  // namespace usb
