#include "platform/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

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

namespace {

// What the kernel says new allocations can have without swapping, page cache
// it can drop included: the "MemAvailable:" line of /proc/meminfo, in kB.
// 0 when there is no such line (kernels before 3.14, no /proc).
std::uint64_t meminfo_available()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    constexpr std::string_view key = "MemAvailable:";
    while (std::getline(meminfo, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::size_t digits = line.find_first_not_of(' ', key.size());
        std::uint64_t kilobytes = 0;
        if (digits == std::string::npos ||
            std::from_chars(line.data() + digits, line.data() + line.size(), kilobytes).ec != std::errc() ||
            kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024)
            return 0;
        return kilobytes * 1024;
    }
    return 0;
}

}  // namespace

std::uint64_t available_physical_memory()
{
    if (std::uint64_t available = meminfo_available())
        return available;
    long pages = sysconf(_SC_AVPHYS_PAGES);
    return pages > 0 ? static_cast<std::uint64_t>(pages) * page_size() : 0;
}

bool page_guard(void* pages, std::size_t size)
{
    return mprotect(pages, size, PROT_NONE) == 0;
}

}  // namespace platform
