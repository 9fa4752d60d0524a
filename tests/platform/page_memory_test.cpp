#include "platform/page_memory.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

TEST(PageMemory, BlocksArePageAlignedZeroedAndWritable)
{
    std::size_t page = platform::page_size();
    ASSERT_GE(page, 4096u);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, page, page + 1, 10 * page}) {
        auto* block = static_cast<unsigned char*>(platform::page_alloc(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % page, 0u);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(block[i], 0) << "byte " << i << " of " << size;
        if (size)
            block[size - 1] = 0xAB;
        EXPECT_TRUE(platform::page_free(block, size));
    }
    EXPECT_FALSE(platform::page_free(nullptr, 1));
}

TEST(PageMemory, AvailablePhysicalMemoryIsKnownAndBelowWhatAddressesReach)
{
    std::uint64_t available = platform::available_physical_memory();
    EXPECT_GT(available, 0u);
    EXPECT_LT(available, std::uint64_t{1} << 48);
}

#ifdef __linux__
namespace {

// The kernel's own figure, which counts the page cache it would drop.
std::uint64_t kernel_available_bytes()
{
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kilobytes = 0;
        if (fields >> key >> kilobytes && key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return 0;
}

}  // namespace

// Free pages alone would refuse pools that fit on a machine whose memory sits in the page cache.
TEST(PageMemory, AvailablePhysicalMemoryIsWhatTheKernelCallsAvailable)
{
    const std::uint64_t before = kernel_available_bytes();
    const std::uint64_t available = platform::available_physical_memory();
    const std::uint64_t after = kernel_available_bytes();
    if (before == 0 || after == 0)
        GTEST_SKIP() << "this kernel does not report MemAvailable";
    const std::uint64_t slack = std::max<std::uint64_t>(std::max(before, after) / 64, 16u << 20);
    EXPECT_GE(available + slack, std::min(before, after));
    EXPECT_LE(available, std::max(before, after) + slack);
}
#endif

namespace {

// The fault is expected: it must end the child at once. Without a filter of
// its own, Windows (and wine) hand an unhandled fault to the system's debugger
// first, which may never let the child go.
void fault_without_debugger(volatile unsigned char* byte)
{
#ifdef _WIN32
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
#endif
    *byte = 1;
}

}  // namespace

TEST(PageMemoryDeathTest, AGuardPageFaultsOnTheFirstByteBehindABuffer)
{
    std::size_t page = platform::page_size();
    auto* block = static_cast<unsigned char*>(platform::page_alloc(2 * page));
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(platform::page_guard(block + page, page));
    volatile unsigned char* bytes = block;
    bytes[page - 1] = 1;
    EXPECT_DEATH(fault_without_debugger(bytes + page), "");
    EXPECT_TRUE(platform::page_free(block, 2 * page));
}
