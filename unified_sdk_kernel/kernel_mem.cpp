// The counted allocator: page blocks with their size stored below the
// caller's buffer, and a process-wide total of the bytes handed out.
#include "unified_sdk_kernel/kernel_log.h"
#include "unified_sdk_kernel/kernel_platform.h"
#include "unified_sdk_kernel/kernel_services.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace kernel {

namespace {

constexpr const char* source = "kernel_mem";

// Below a plain buffer: the 32-bit block size.
constexpr std::uint64_t plain_header = 4;
// Below an aligned buffer: the block's address (64 bits), then the 32-bit block size.
constexpr std::uint64_t aligned_header = 12;

// Shared by all four allocation services across threads; each block adds its full block size,
// header and padding included, not the size the caller asked for.
std::atomic<std::uint64_t> total{0};

// The lines print sizes and the total with "%d": they show the low 32 bits.
int low_bits(std::uint64_t value)
{
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

// Block sizes are stored in 32 bits: a request that does not fit is refused.
bool fits_block_size(std::uint64_t size)
{
    return size <= UINT32_MAX;
}

// Headers are read and written with memcpy because they need not be aligned for the value: an
// aligned buffer's 64-bit address sits only 12 bytes below a buffer aligned to 8 or more.
template <class Value>
Value read_below(const void* buffer, std::uint64_t offset)
{
    Value value;
    std::memcpy(&value, static_cast<const unsigned char*>(buffer) - offset, sizeof value);
    return value;
}

template <class Value>
void write_below(void* buffer, std::uint64_t offset, Value value)
{
    std::memcpy(static_cast<unsigned char*>(buffer) - offset, &value, sizeof value);
}

}  // namespace

void* mem_alloc(unsigned int buffer_size)
{
    // Example: a 100-byte request takes a 104-byte block and the caller gets block + 4; a request
    // of 0xFFFFFFFF plus 4 does not fit in 32 bits and is refused.
    std::uint64_t size = std::uint64_t{buffer_size} + plain_header;
    if (!fits_block_size(size))
        return nullptr;
    auto* block = static_cast<unsigned char*>(mem_alloc_win(size));
    if (!block)
        return nullptr;
    unsigned char* buffer = block + plain_header;
    write_below(buffer, plain_header, static_cast<std::uint32_t>(size));
    // fetch_add returns the old total, so the new one is rebuilt from it rather than read again,
    // since another thread could have changed it in between.
    std::uint64_t now = total.fetch_add(size) + size;
    log(kx::log_trace, source, __LINE__, "mem_alloc_impl", "Allocated %d bytes - total allocated bytes = %d",
        low_bits(size), low_bits(now));
    return buffer;
}

int mem_free(void* buffer)
{
    if (!buffer)
        return 1;
    // The stored size is the whole block, header included, which is what the page layer must get
    // back.
    auto size = read_below<std::uint32_t>(buffer, plain_header);
    if (!mem_free_win(static_cast<unsigned char*>(buffer) - plain_header, size))
        return 1;
    std::uint64_t now = total.fetch_sub(size) - size;
    log(kx::log_trace, source, __LINE__, "mem_free_impl", "Deallocated %d bytes - total allocated bytes = %d",
        low_bits(size), low_bits(now));
    return 0;
}

void* aligned_mem_alloc(unsigned int buffer_size, unsigned int alignment)
{
    // Non-powers of two are refused; zero passes this test and, like any alignment up to 8, is
    // raised to a granule of 8 below.
    if (alignment & (alignment - 1))
        return nullptr;
    std::uint64_t granule = alignment > 8 ? alignment : 8;
    std::uint64_t size = std::uint64_t{buffer_size} + granule + aligned_header;
    if (!fits_block_size(size))
        return nullptr;
    void* block = mem_alloc_win(size);
    if (!block)
        return nullptr;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    // Example: 100 bytes at alignment 16 take a 128-byte block; a block at 0x1000 gives 0x101C
    // rounded down to 0x1010, leaving room for the 12-byte header below and the 100 bytes inside
    // the block above.
    auto* buffer = reinterpret_cast<unsigned char*>((start + granule + aligned_header) & ~(granule - 1));
    write_below(buffer, aligned_header, static_cast<std::uint64_t>(start));
    write_below(buffer, 4, static_cast<std::uint32_t>(size));
    std::uint64_t now = total.fetch_add(size) + size;
    log(kx::log_trace, source, __LINE__, "aligned_mem_alloc",
        "Allocated %d bytes with a %d byte alignment - total allocated bytes = %d", low_bits(buffer_size),
        low_bits(granule), low_bits(now));
    return buffer;
}

int aligned_mem_free(void* buffer)
{
    if (!buffer)
        return 1;
    // Rounding down to 8 leaves a buffer from aligned_mem_alloc unchanged, since its alignment is
    // at least 8.
    auto* base = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(buffer) & ~std::uintptr_t{7});
    auto size = read_below<std::uint32_t>(base, 4);
    auto block = read_below<std::uint64_t>(base, aligned_header);
    if (!mem_free_win(reinterpret_cast<void*>(static_cast<std::uintptr_t>(block)), size))
        return 1;
    std::uint64_t now = total.fetch_sub(size) - size;
    log(kx::log_trace, source, __LINE__, "aligned_mem_free", "Deallocated %d bytes - total allocated bytes = %d",
        low_bits(size), low_bits(now));
    return 0;
}

std::int64_t allocated_bytes()
{
    return static_cast<std::int64_t>(total.load());
}

}  // namespace kernel
