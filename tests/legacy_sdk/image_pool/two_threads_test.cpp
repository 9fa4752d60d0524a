// The camera interface fills images on its thread while the application takes
// and frees them on another: every image is in one place at a time.
#include "tests/legacy_sdk/image_pool/pool_fixture.h"

#include <array>
#include <thread>

namespace {

// 5000 images pass through only six records, so each record is reused many times.
constexpr std::uint32_t images_to_pass = 5000;
constexpr int pool_size = 6;

// Marks who holds each image; a second holder is a fault.
struct Holders {
    // holder[i] is 0 while no thread claims slot i, 1 while the filler does, and 2 while the taker
    // does.
    std::array<std::atomic<int>, pool_size> holder{};
    std::array<OruImage*, pool_size> images{};
    std::atomic<int> faults{0};

    // Finds the slot by a linear search over the six pointers; an unknown image gives -1, which
    // take and give count as a fault.
    int slot(OruImage* image) const
    {
        for (int i = 0; i < pool_size; ++i)
            if (images[i] == image)
                return i;
        return -1;
    }
    void take(OruImage* image, int who)
    {
        int expected = 0;
        int at = slot(image);
        // The exchange from 0 fails if the other thread still marks the image, so two holders at
        // once show up as a fault.
        if (at < 0 || !holder[at].compare_exchange_strong(expected, who))
            ++faults;
    }
    void give(OruImage* image, int who)
    {
        int expected = who;
        int at = slot(image);
        // Only the thread whose mark is present can clear it.
        if (at < 0 || !holder[at].compare_exchange_strong(expected, 0))
            ++faults;
    }
};

TEST_F(Pool, ImagesPassBetweenAFillingAndATakingThread)
{
    oru_logger_set_line_hook(nullptr, nullptr);  // the pool logs every move
    ASSERT_EQ(pool.AllocateImages(pool_size), 0u);
    Holders holders;
    // free_images yields each record once, which fills the slot table.
    std::vector<OruImage*> images = free_images();
    ASSERT_EQ(images.size(), std::size_t{pool_size});
    std::copy(images.begin(), images.end(), holders.images.begin());

    std::atomic<std::uint32_t> filled{0};
    std::atomic<std::uint32_t> taken{0};
    std::atomic<int> out_of_order{0};
    std::thread filler([&] {
        // The number advances only after a successful fill, so a failed GetFreeImage retries the
        // same number.
        for (std::uint32_t number = 1; number <= images_to_pass;) {
            OruImage* image = pool.GetFreeImage();
            if (!image) {
                std::this_thread::yield();
                continue;
            }
            holders.take(image, 1);
            image->image_number = number;
            // Sample 0 repeats the number, so the taker can check the pixels travelled with their
            // record.
            image->pixel_buffer[0] = static_cast<std::uint16_t>(number);
            // The mark is cleared before SetPendingImage because the taker may grab the image as
            // soon as it is pending.
            holders.give(image, 1);
            if (!pool.SetPendingImage(image))
                ++holders.faults;
            filled = number++;
        }
    });
    std::uint32_t last = 0;
    while (taken < images_to_pass) {
        OruImage* image = pool.GetPendingImage();
        if (!image) {
            std::this_thread::yield();
            continue;
        }
        holders.take(image, 2);
        // Numbers must rise strictly, since pending images come out oldest first.
        if (image->image_number <= last || image->pixel_buffer[0] != static_cast<std::uint16_t>(image->image_number))
            ++out_of_order;
        last = image->image_number;
        holders.give(image, 2);
        // The mark is cleared before ReleaseImage because the filler may reuse the image as soon
        // as it is free.
        if (!pool.ReleaseImage(image))
            ++holders.faults;
        ++taken;
    }
    filler.join();
    EXPECT_EQ(holders.faults, 0);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(filled, images_to_pass);
    // With both threads done, all six records are back on the free list.
    expect_counts(pool_size, 0, 0);
}

TEST_F(Pool, TakingTheNewestWhileImagesArriveLosesNone)
{
    oru_logger_set_line_hook(nullptr, nullptr);
    ASSERT_EQ(pool.AllocateImages(pool_size), 0u);
    std::atomic<bool> done{false};
    std::atomic<int> faults{0};
    std::thread filler([&] {
        for (std::uint32_t number = 1; number <= images_to_pass; ++number) {
            OruImage* image = nullptr;
            while (!(image = pool.GetFreeImage()))
                std::this_thread::yield();
            image->image_number = number;
            if (!pool.SetPendingImage(image))
                ++faults;
        }
        done = true;
    });
    std::uint32_t last = 0;
    // done is read before the pending count, and the filler sets it only after its last
    // SetPendingImage, so the loop drains every image still pending.
    while (!done || pool.GetCounts().pending > 0) {
        // Older pending images go back free, so many numbers are skipped, but the numbers taken
        // must still rise.
        OruImage* image = pool.GetLastPendingImage();
        if (!image) {
            std::this_thread::yield();
            continue;
        }
        if (image->image_number <= last)
            ++faults;
        last = image->image_number;
        if (!pool.ReleaseImage(image))
            ++faults;
    }
    filler.join();
    EXPECT_EQ(faults, 0);
    // The newest image stays pending until it is taken, so the last one taken must be 5000.
    EXPECT_EQ(last, images_to_pass);
    EXPECT_EQ(pool.GetNumImages(), pool_size);
    expect_counts(pool_size, 0, 0);
}

}  // namespace
