#include "platform/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::size_t page_size()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* page_alloc(std::size_t size)
{
    if (size == 0)
        size = 1;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

bool page_free(void* block, std::size_t size)
{
    if (!block)
        return false;
    return munmap(block, size == 0 ? 1 : size) == 0;
}

std::uint64_t available_physical_memory()
{
    long pages = sysconf(_SC_AVPHYS_PAGES);
    return pages > 0 ? static_cast<std::uint64_t>(pages) * page_size() : 0;
}

bool page_guard(void* pages, std::size_t size)
{
    return mprotect(pages, size, PROT_NONE) == 0;
}

}  // namespace platform
