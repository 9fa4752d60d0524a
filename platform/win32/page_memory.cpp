/*
 * Page-level memory through the Windows virtual-memory calls: committed read-write blocks, their
 * release, no-access guards, the page size and the free physical memory.
 */
#include "platform/page_memory.h"

#include <windows.h>

namespace platform {

std::size_t page_size()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

void* page_alloc(std::size_t size)
{
    // A zero size is raised to one byte, so even an empty request gets a whole page.
    return VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

bool page_free(void* block, std::size_t)
{
    // MEM_RELEASE frees the whole block that page_alloc reserved and needs a size of 0, so the
    // size argument is not used.
    return block && VirtualFree(block, 0, MEM_RELEASE) != 0;
}

std::uint64_t available_physical_memory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

bool page_guard(void* pages, std::size_t size)
{
    DWORD previous = 0;
    return VirtualProtect(pages, size, PAGE_NOACCESS, &previous) != 0;
}

}  // namespace platform
