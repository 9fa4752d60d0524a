// Building and rebuilding the pool, and the allocations it refuses.
#include "tests/legacy_sdk/image_pool/pool_fixture.h"

#include <cstring>

#include "image_pool/page_buffer.h"
#include "platform/page_memory.h"

namespace {

TEST_F(Pool, FourImagesAreMadeFreeWithTheirFormatAndPageAlignedBuffers)
{
    // AllocateImages returns 0 on success and one of the oru error codes otherwise.
    ASSERT_EQ(pool.AllocateImages(4), 0u);
    expect_counts(4, 0, 0);
    for (OruImage* image : free_images()) {
        EXPECT_EQ(image->width, 64u);
        EXPECT_EQ(image->height, 48u);
        EXPECT_EQ(image->bits_per_pixel, 12u);
        EXPECT_EQ(image->bytes_per_pixel, 2u);
        EXPECT_EQ(image->pixel_count, 64u * 48u);
        EXPECT_EQ(image->byte_count, 64u * 48u * 2u);
        EXPECT_EQ(image->buffer_size, image->byte_count);
        // Every pixel buffer must begin on a page boundary of the platform's page size.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->pixel_buffer) % platform::page_size(), 0u);
        // Writing every byte lets a sanitizer or a crash expose a buffer shorter than byte_count.
        std::memset(image->pixel_buffer, 0xFF, image->byte_count);
    }
}

TEST_F(Pool, TheSameCountKeepsThePoolAndAnotherRebuildsIt)
{
    ASSERT_EQ(pool.AllocateImages(4), 0u);
    std::vector<OruImage*> first = free_images();
    ASSERT_EQ(pool.AllocateImages(4), 0u);
    // An unchanged count and format keeps the same records, which come back in the same free-list
    // order.
    EXPECT_EQ(free_images(), first);
    // A different count rebuilds the pool, leaving five free images.
    ASSERT_EQ(pool.AllocateImages(5), 0u);
    expect_counts(5, 0, 0);
}

TEST_F(Pool, ANewFormatRebuildsEvenForTheSameCount)
{
    ASSERT_EQ(pool.AllocateImages(2), 0u);
    // Only the format changes between the two calls of count 2, yet the rebuild picks it up: 32 *
    // 48 * 2 = 3072 bytes each.
    pool.SetImageFormat(32, 48, 12, 2);
    ASSERT_EQ(pool.AllocateImages(2), 0u);
    for (OruImage* image : free_images())
        EXPECT_EQ(image->byte_count, 32u * 48u * 2u);
}

TEST_F(Pool, ANegativeCountEmptiesThePoolAndIsRefused)
{
    ASSERT_EQ(pool.AllocateImages(4), 0u);
    // The four existing images are freed before the negative count is refused, so every list is
    // left empty.
    EXPECT_EQ(pool.AllocateImages(-1), oru::IMAGE_POOL_NEGATIVE_COUNT);
    expect_counts(0, 0, 0);
}

TEST_F(Pool, ZeroImagesIsAnEmptyPool)
{
    EXPECT_EQ(pool.AllocateImages(0), 0u);
    expect_counts(0, 0, 0);
    // A pool built for zero images has nothing to hand out and answers null.
    EXPECT_EQ(pool.GetFreeImage(), nullptr);
}

TEST_F(Pool, ThePoolMustStayBelowTheAvailableMemory)
{
    // (6144 + 200) * 3 = 19032 bytes. The pool is refused when its need equals the available
    // memory and accepted one byte above, so the check is strict.
    const std::uint64_t needed = (64u * 48u * 2u + 200u) * 3u;
    available_memory_for_test = needed;
    EXPECT_EQ(pool.AllocateImages(3), oru::IMAGE_POOL_NOT_ENOUGH_MEMORY);
    expect_counts(0, 0, 0);
    available_memory_for_test = needed + 1;
    EXPECT_EQ(pool.AllocateImages(3), 0u);
    // With no memory available, even a single image is refused.
    available_memory_for_test = 0;
    EXPECT_EQ(pool.AllocateImages(1), oru::IMAGE_POOL_NOT_ENOUGH_MEMORY);
}

TEST_F(Pool, SizesBeyond32BitsNeitherWrapNorPassTheMemoryCheck)
{
    struct Format {
        std::uint32_t width, height, bytes;
        int count;
    };
    // Each wraps to a small size in 32 bits (or in 64 bits for the last).
    const Format formats[] = {{65536, 65536, 1, 64}, {65536, 65536, 4, 16}, {0xFFFFFFFF, 0xFFFFFFFF, 4, 0x7FFFFFFF}};
    // 65536 * 65536 * 1 is 2^32, which is 0 in 32 bits, and with 4 bytes per pixel it is 2^34,
    // also 0. Both must still fail the memory check rather than pass as small.
    for (const Format& format : formats) {
        // Each format gets a fresh manager, so a refused attempt leaves no state behind for the
        // next.
        oru::ImageManager real("camera 0");
        real.SetImageFormat(format.width, format.height, 16, format.bytes);
        EXPECT_EQ(real.AllocateImages(format.count), oru::IMAGE_POOL_NOT_ENOUGH_MEMORY) << format.width;
    }
}

TEST_F(Pool, AnImageTooLargeForItsRecordIsAnAllocationFailure)
{
    // One image of 65536 * 65536 bytes is within the 2^40 bytes the fixture allows, but its record
    // cannot describe it. It is therefore reported as an allocation failure, not a memory
    // shortage.
    pool.SetImageFormat(65536, 65536, 16, 1);
    EXPECT_EQ(pool.AllocateImages(2), oru::IMAGE_POOL_ALLOCATION_FAILED);
    expect_counts(0, 0, 0);
    pool.SetImageFormat(64, 48, 12, 2);
    // After that failure the pool can still be built in its usual format.
    EXPECT_EQ(pool.AllocateImages(2), 0u);
}

TEST(PageBuffer, IsPageAlignedZeroedAndReleasable)
{
    // The sizes include zero and sizes that are not page multiples; each buffer must read back as
    // zeroes over its whole size.
    for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{4096}, std::uint64_t{100000}}) {
        auto* buffer = static_cast<std::uint8_t*>(oru::allocate_page_buffer(size));
        ASSERT_NE(buffer, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % platform::page_size(), 0u);
        for (std::uint64_t i = 0; i < size; ++i)
            ASSERT_EQ(buffer[i], 0u);
        // Writing the last byte checks that the full requested size is writable.
        if (size)
            buffer[size - 1] = 1;
        oru::release_page_buffer(buffer);
    }
    // Releasing null is accepted.
    oru::release_page_buffer(nullptr);
    // The largest 64-bit size must yield null instead of wrapping when it is rounded up to pages.
    EXPECT_EQ(oru::allocate_page_buffer(~std::uint64_t{0}), nullptr);
}

TEST(Planes, AreMadeForACountKeptForTheSameCountAndReleasedForZero)
{
    OruColorImage::Planes planes;
    ASSERT_TRUE(oru::AllocatePlanes(planes, 1000));
    EXPECT_EQ(planes.sample_count, 1000u);
    for (std::uint16_t* plane : {planes.plane0, planes.plane1, planes.plane2}) {
        ASSERT_NE(plane, nullptr);
        // Writing index 999 in each of the three planes checks that every plane holds 1000
        // samples.
        plane[999] = 7;
    }
    std::uint16_t* first = planes.plane0;
    // Asking again for the same count keeps the existing buffers.
    ASSERT_TRUE(oru::AllocatePlanes(planes, 1000));
    EXPECT_EQ(planes.plane0, first);
    // A count of zero releases all three planes and nulls them.
    ASSERT_TRUE(oru::AllocatePlanes(planes, 0));
    EXPECT_EQ(planes.plane0, nullptr);
    EXPECT_EQ(planes.plane2, nullptr);
    EXPECT_EQ(planes.sample_count, 0u);
    // A count that cannot be allocated fails and leaves the planes empty with a count of zero.
    EXPECT_FALSE(oru::AllocatePlanes(planes, ~std::uint64_t{0}));
    EXPECT_EQ(planes.sample_count, 0u);
}

}  // namespace
