/*
 * Tests the kernel's plain and aligned allocators through the services the kernel hands out. The
 * Allocator fixture fetches the four services once the kernel is initialised. Each test compares
 * the kernel's running byte total, read through allocated(), before and after its calls. Table
 * rows drive sizes, alignments and refusals, including sizes that pass 32 bits once the header is
 * added. Further tests check the log lines, the errors for null or foreign frees, and that eight
 * threads allocating at once bring the total back to its baseline.
 */
#include "kernel_fixture.h"
#include "platform/page_memory.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

class Allocator : public InitialisedKernel {
protected:
    void SetUp() override
    {
        InitialisedKernel::SetUp();
        mem_alloc = service<kx_mem_alloc_fn>("mem_alloc");
        mem_free = service<kx_mem_free_fn>("mem_free");
        aligned_mem_alloc = service<kx_aligned_mem_alloc_fn>("aligned_mem_alloc");
        aligned_mem_free = service<kx_aligned_mem_free_fn>("aligned_mem_free");
    }

    kx_mem_alloc_fn mem_alloc = nullptr;
    kx_mem_free_fn mem_free = nullptr;
    kx_aligned_mem_alloc_fn aligned_mem_alloc = nullptr;
    kx_aligned_mem_free_fn aligned_mem_free = nullptr;
};

// counted is how far the byte total grows. The rows expect size + 4 for plain blocks and size +
// alignment + 12 for aligned ones; for example, 100 bytes at alignment 64 counts 100 + 64 + 12 =
// 176. A value of 0 marks a refused row.
struct Allocation {
    const char* what;
    bool aligned;
    unsigned size;
    unsigned alignment;
    std::int64_t counted;    // 0: refused, null
    std::uintptr_t multiple; // of the buffer address
};

// UINT_MAX - 3 plus the 4-byte header reaches 2^32, UINT_MAX - 16 + 8 + 12 passes it, and 2^31 +
// 2^31 is 2^32. Alignments 3 and 24 are not powers of two.
const Allocation allocations[] = {
    {"empty plain buffer", false, 0, 0, 4, 4},
    {"plain buffer", false, 100, 0, 104, 4},
    {"plain size + header past 32 bits", false, UINT_MAX - 3, 0, 0, 0},
    {"largest plain size", false, UINT_MAX, 0, 0, 0},
    {"alignment 64", true, 100, 64, 176, 64},
    {"alignment 4 rounds up to 8", true, 100, 4, 120, 8},
    {"alignment 0 means 8", true, 10, 0, 30, 8},
    {"page alignment", true, 100, 4096, 4208, 4096},
    {"alignment 3 refused", true, 10, 3, 0, 0},
    {"alignment 24 refused", true, 10, 24, 0, 0},
    {"aligned size + alignment past 32 bits", true, UINT_MAX - 16, 8, 0, 0},
    {"size and alignment 2^31 past 32 bits", true, 0x80000000u, 0x80000000u, 0, 0},
};

TEST_F(Allocator, CountsEveryBlockAndRefusesSizesThatDoNotFit)
{
    for (const Allocation& a : allocations) {
        SCOPED_TRACE(a.what);
        std::int64_t before = allocated();
        void* buffer = a.aligned ? aligned_mem_alloc(a.size, a.alignment) : mem_alloc(a.size);
        if (a.counted == 0) {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(allocated(), before);
            continue;
        }
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % a.multiple, 0u);
        EXPECT_EQ(allocated() - before, a.counted);
        // Writes every requested byte into the block; size 0 writes nothing.
        std::memset(buffer, 0xA5, a.size);
        EXPECT_EQ(a.aligned ? aligned_mem_free(buffer) : mem_free(buffer), KX_OK);
        EXPECT_EQ(allocated(), before);
    }
}

// mem_alloc(12) is counted as 16 bytes with its header. The aligned release names the full 176
// bytes, not the 100 asked for.
TEST_F(Allocator, LogsEachAllocationAndReleaseWithTheTotal)
{
    std::int64_t before = allocated();
    void* buffer = mem_alloc(12);
    ASSERT_NE(buffer, nullptr);
    std::string total = std::to_string(before + 16);
    auto allocated_line = lines_saying("Allocated 16 bytes - total allocated bytes = " + total);
    ASSERT_EQ(allocated_line.size(), 1u);
    EXPECT_EQ(allocated_line[0].file, "kernel_mem");
    EXPECT_EQ(allocated_line[0].function, "mem_alloc_impl");
    EXPECT_FALSE(lines_saying("called mem_alloc_win!").empty());
    EXPECT_EQ(mem_free(buffer), KX_OK);
    EXPECT_EQ(lines_saying("Deallocated 16 bytes - total allocated bytes = " + std::to_string(before)).size(), 1u);

    buffer = aligned_mem_alloc(100, 64);
    EXPECT_EQ(lines_saying("Allocated 100 bytes with a 64 byte alignment - total allocated bytes = " +
                           std::to_string(before + 176)).size(), 1u);
    EXPECT_EQ(aligned_mem_free(buffer), KX_OK);
    auto released = lines_saying("Deallocated 176 bytes - total allocated bytes = " + std::to_string(before));
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].function, "aligned_mem_free");
    EXPECT_FALSE(lines_saying("called mem_free_win!").empty());
}

TEST_F(Allocator, NullAndRefusedFreesAreReportedAsErrors)
{
    EXPECT_EQ(mem_free(nullptr), KX_ERROR_MEMORY_DEALLOCATE);
    EXPECT_EQ(aligned_mem_free(nullptr), KX_ERROR_MEMORY_DEALLOCATE);

    // Headers that name a block the platform never handed out (not page-aligned):
    // the platform refuses to release it.
    alignas(16) static unsigned char arena[64];
    unsigned char* block = arena + 8;
    if (reinterpret_cast<std::uintptr_t>(block) % platform::page_size() == 0)
        block += 8;
    // The plain header is the 4-byte size just before the buffer, which is why block + 4 is handed
    // to mem_free.
    std::uint32_t size = 40;
    std::memcpy(block, &size, sizeof size);
    unsigned char* aligned = block + 16;
    std::uint64_t address = reinterpret_cast<std::uintptr_t>(block);
    // The aligned header fills the 12 bytes before the buffer: the 8-byte block address, then the
    // 4-byte size.
    std::memcpy(aligned - 12, &address, sizeof address);
    std::memcpy(aligned - 4, &size, sizeof size);

    std::int64_t before = allocated();
    EXPECT_EQ(mem_free(block + 4), KX_ERROR_MEMORY_DEALLOCATE);
    EXPECT_EQ(aligned_mem_free(aligned), KX_ERROR_MEMORY_DEALLOCATE);
    EXPECT_EQ(allocated(), before);
}

// Sizes i * 7 + t and i * 5 + t differ per thread and step, and alignments cycle through 1, 2, 4
// up to 128.
TEST_F(Allocator, ConcurrentAllocationsReturnExactlyToTheBaseline)
{
    std::int64_t baseline = allocated();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (unsigned i = 0; i < 200; ++i) {
                void* plain = mem_alloc(i * 7 + t);
                void* aligned = aligned_mem_alloc(i * 5 + t, 1u << (i % 8));
                // A refused allocation counts as a failure and skips that step's frees.
                if (!plain || !aligned) {
                    ++failures;
                    continue;
                }
                std::memset(plain, t, i * 7 + t);
                std::memset(aligned, t, i * 5 + t);
                if (mem_free(plain) != KX_OK || aligned_mem_free(aligned) != KX_OK)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // The total is back at the baseline only if no update to it was lost between threads.
    EXPECT_EQ(allocated(), baseline);
}

}  // namespace
