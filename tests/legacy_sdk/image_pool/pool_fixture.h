// An image pool of small images whose available memory a test decides.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "image_pool/image_manager.h"
#include "tests/legacy_sdk/support/captured_log.h"

inline std::atomic<std::uint64_t> available_memory_for_test{std::uint64_t{1} << 40};

inline std::uint64_t test_available_memory() { return available_memory_for_test; }

class Pool : public ::testing::Test {
protected:
    Pool()
    {
        available_memory_for_test = std::uint64_t{1} << 40;
        pool.SetImageFormat(64, 48, 12, 2);
    }

    // Takes a free image, gives it a number and that number in every sample,
    // and sets it pending, as the camera interface does.
    OruImage* fill(std::uint16_t number)
    {
        OruImage* image = pool.GetFreeImage();
        EXPECT_NE(image, nullptr);
        if (!image)
            return nullptr;
        image->image_number = number;
        std::fill(image->pixel_buffer, image->pixel_buffer + image->pixel_count, number);
        EXPECT_TRUE(pool.SetPendingImage(image));
        return image;
    }

    // The images of the free list, in list order, by taking and giving them back.
    std::vector<OruImage*> free_images()
    {
        std::vector<OruImage*> images;
        while (OruImage* image = pool.GetFreeImage())
            images.push_back(image);
        for (OruImage* image : images)
            pool.ReleaseImage(image);
        return images;
    }

    void expect_counts(int free, int pending, int in_use)
    {
        oru::ImageManager::Counts counts = pool.GetCounts();
        EXPECT_EQ(counts.free, free);
        EXPECT_EQ(counts.pending, pending);
        EXPECT_EQ(counts.in_use, in_use);
    }

    Captured_log log;
    oru::ImageManager pool{"camera 0", test_available_memory};
};
