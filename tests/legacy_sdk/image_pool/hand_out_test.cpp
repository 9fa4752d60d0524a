// Images out with takes and the application: nothing takes them back but the
// take or, once the take handed them over, the application, and a pool
// rebuilt or freed meanwhile keeps them alive.
#include "tests/legacy_sdk/image_pool/pool_fixture.h"

#include <cstring>
#include <memory>

namespace {

class Hand_out : public Pool {
protected:
    Hand_out() { EXPECT_EQ(pool.AllocateImages(3), 0u); }

    // An image handed out and over to the application, as a take ends.
    OruImage* hand_over(OruImage* image)
    {
        if (image != nullptr) pool.HandOver(image);
        return image;
    }

    static bool holds(const OruImage* image, std::uint16_t number)
    {
        for (std::uint32_t i = 0; i < image->pixel_count; ++i)
            if (image->pixel_buffer[i] != number)
                return false;
        return true;
    }
};

TEST_F(Hand_out, AnImageComesBackOnceAndOnlyWhenOut)
{
    OruImage* image = fill(1);
    EXPECT_FALSE(pool.ReturnImage(image)) << "a pending image is not out";
    ASSERT_EQ(pool.HandOutPendingImage(), image);
    EXPECT_EQ(pool.OutCount(), 1);
    EXPECT_EQ(image->pending_ms, image->taken_time_ms - image->pending_time_ms);
    EXPECT_LT(image->pending_ms, 60000u);
    EXPECT_FALSE(pool.ReturnImage(image)) << "its take has not handed it over";
    EXPECT_EQ(pool.OutCount(), 1);
    pool.HandOver(image);
    EXPECT_TRUE(pool.ReturnImage(image));
    EXPECT_FALSE(pool.ReturnImage(image)) << "given back twice";
    EXPECT_FALSE(pool.ReturnImage(nullptr));
    expect_counts(3, 0, 0);
    EXPECT_EQ(pool.OutCount(), 0);
    EXPECT_TRUE(log.has(kx::log_error, "***ERROR***: image 0x0 is not out with the application"));
}

TEST_F(Hand_out, TheCameraSideCannotMoveAnImageTheApplicationHolds)
{
    OruImage* image = fill(2);
    ASSERT_EQ(hand_over(pool.HandOutPendingImage()), image);
    EXPECT_FALSE(pool.ReleaseImage(image));
    EXPECT_FALSE(pool.SetPendingImage(image));
    pool.FreeAllInUseImages();
    expect_counts(2, 0, 1);
    EXPECT_TRUE(pool.ReturnImage(image));
    expect_counts(3, 0, 0);
}

TEST_F(Hand_out, AnImageBeingFilledIsNotOut)
{
    OruImage* filling = pool.GetFreeImage();
    ASSERT_NE(filling, nullptr);
    EXPECT_FALSE(pool.ReturnImage(filling));
    expect_counts(2, 0, 1);
}

TEST_F(Hand_out, TheNewestIsHandedOutAndTheOlderGoBackFree)
{
    fill(1);
    fill(2);
    OruImage* newest = fill(3);
    ASSERT_EQ(hand_over(pool.HandOutLastPendingImage()), newest);
    expect_counts(2, 0, 1);
    EXPECT_TRUE(pool.ReturnImage(newest));
}

// Rebuilding (a new format at the next start) and freeing (close) happen while
// the application still reads an image: it keeps its samples until given back.
TEST_F(Hand_out, AnImageOutlivesItsPoolUntilItComesBack)
{
    for (bool rebuild : {true, false}) {
        SCOPED_TRACE(rebuild ? "rebuilt" : "freed");
        ASSERT_EQ(pool.AllocateImages(3), 0u);
        OruImage* held = fill(7);
        ASSERT_EQ(hand_over(pool.HandOutPendingImage()), held);
        if (rebuild) {
            pool.SetImageFormat(32, 16, 12, 2);
            EXPECT_EQ(pool.AllocateImages(3), 0u);
            expect_counts(3, 0, 0);
            for (OruImage* fresh : free_images())
                EXPECT_NE(fresh, held);
        } else {
            pool.FreeImages();
            expect_counts(0, 0, 0);
        }
        EXPECT_TRUE(holds(held, 7));
        EXPECT_EQ(held->width, 64u);
        EXPECT_TRUE(pool.ReturnImage(held));
        EXPECT_FALSE(pool.ReturnImage(held));
        pool.SetImageFormat(64, 48, 12, 2);
    }
}

TEST_F(Hand_out, AnImageStillOutWhenThePoolGoesIsFreedWithIt)
{
    // Sanitized builds report a leak if the pool forgets it.
    auto pool_with_image_out = std::make_unique<oru::ImageManager>("camera 1", test_available_memory);
    pool_with_image_out->SetImageFormat(8, 8, 12, 2);
    ASSERT_EQ(pool_with_image_out->AllocateImages(1), 0u);
    OruImage* image = pool_with_image_out->GetFreeImage();
    ASSERT_TRUE(pool_with_image_out->SetPendingImage(image));
    ASSERT_EQ(pool_with_image_out->HandOutPendingImage(), image);
    pool_with_image_out->FreeImages();
    pool_with_image_out.reset();
}

}  // namespace
