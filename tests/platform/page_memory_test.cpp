#include "platform/page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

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

TEST(PageMemoryDeathTest, AGuardPageFaultsOnTheFirstByteBehindABuffer)
{
    std::size_t page = platform::page_size();
    auto* block = static_cast<unsigned char*>(platform::page_alloc(2 * page));
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(platform::page_guard(block + page, page));
    volatile unsigned char* bytes = block;
    bytes[page - 1] = 1;
    EXPECT_DEATH(bytes[page] = 1, "");
    EXPECT_TRUE(platform::page_free(block, 2 * page));
}
