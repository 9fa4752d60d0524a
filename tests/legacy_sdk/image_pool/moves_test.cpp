// Images moving between the free, pending and in-use lists.
#include "tests/legacy_sdk/image_pool/pool_fixture.h"

#include <cstring>

#include "image_pool/image_list.h"

namespace {

class Moves : public Pool {
protected:
    // Every test starts with four free images of the fixture's 64 by 48 format.
    Moves() { EXPECT_EQ(pool.AllocateImages(4), 0u); }
};

TEST_F(Moves, AnImageGoesFreeInUsePendingInUseFree)
{
    // fill moves an image from free to in use and then to pending.
    OruImage* filled = fill(7);
    expect_counts(3, 1, 0);
    // GetPendingImage moves the pending image back to in use.
    OruImage* taken = pool.GetPendingImage();
    EXPECT_EQ(taken, filled);
    expect_counts(3, 0, 1);
    EXPECT_TRUE(pool.ReleaseImage(taken));
    expect_counts(4, 0, 0);
    // Each move is traced with the image number and the list counts after it; the text, including
    // "pendng" and its spacing, is matched exactly.
    EXPECT_TRUE(log.has(kx::log_trace, "image    7 --> in_use  free:   3  pending:   0  in_use:   1"));
    EXPECT_TRUE(log.has(kx::log_trace, "image    7 --> pendng  free:   3  pending:   1  in_use:   0"));
    // A move to free traces only the free list's new size.
    EXPECT_TRUE(log.has(kx::log_trace, "image    7 --> free         size:4"));
}

TEST_F(Moves, PendingImagesAreTakenOldestFirst)
{
    fill(1);
    fill(2);
    fill(3);
    // Pending images come out in the order they were set pending.
    for (std::uint32_t number : {1u, 2u, 3u}) {
        OruImage* image = pool.GetPendingImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->image_number, number);
    }
    EXPECT_EQ(pool.GetPendingImage(), nullptr);
}

TEST_F(Moves, TheLastPendingImageIsTheNewestAndTheOthersGoBackFree)
{
    fill(1);
    fill(2);
    OruImage* newest = fill(3);
    // The newest pending image is taken and the two older ones return to free, leaving counts of
    // 3, 0 and 1.
    EXPECT_EQ(pool.GetLastPendingImage(), newest);
    expect_counts(3, 0, 1);
    EXPECT_EQ(pool.GetLastPendingImage(), nullptr);
}

TEST_F(Moves, AnImageNotInUseCannotBeReleasedOrSetPending)
{
    OruImage* image = pool.GetFreeImage();
    // The first release moves the image from in use to free. The second finds it on no in-use list
    // and fails.
    ASSERT_TRUE(pool.ReleaseImage(image));
    EXPECT_FALSE(pool.ReleaseImage(image));
    EXPECT_FALSE(pool.SetPendingImage(image));
    expect_counts(4, 0, 0);
    // The error texts, including their trailing newlines, must match exactly.
    EXPECT_TRUE(log.has(kx::log_error, "ImageManager::ReleaseImage() - Remove() failed\n"));
    EXPECT_TRUE(log.has(kx::log_error, "***ERROR***:ImageManager::SetPendingImage() - Remove() failed\n"));
    EXPECT_FALSE(pool.ReleaseImage(nullptr));
}

TEST_F(Moves, APendingImageCannotBeSetPendingAgainNorTakenTwice)
{
    OruImage* image = fill(1);
    // An image already pending cannot be set pending again, and the counts do not change.
    EXPECT_FALSE(pool.SetPendingImage(image));
    expect_counts(3, 1, 0);
    EXPECT_EQ(pool.GetPendingImage(), image);
    EXPECT_EQ(pool.GetPendingImage(), nullptr);
}

TEST_F(Moves, AnImageOfAnotherPoolIsRefused)
{
    // The second pool shares the memory source but has its own lists.
    oru::ImageManager other("camera 1", test_available_memory);
    other.SetImageFormat(8, 8, 16, 2);
    ASSERT_EQ(other.AllocateImages(1), 0u);
    OruImage* foreign = other.GetFreeImage();
    // Both moves refuse a record from another pool, and its own pool can still release it
    // afterwards.
    EXPECT_FALSE(pool.SetPendingImage(foreign));
    EXPECT_FALSE(pool.ReleaseImage(foreign));
    EXPECT_TRUE(other.ReleaseImage(foreign));
}

TEST_F(Moves, NoFreeImageIsAnErrorLineAndNull)
{
    // Taking all four images empties the free list.
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(pool.GetFreeImage(), nullptr);
    EXPECT_EQ(pool.GetFreeImage(), nullptr);
    EXPECT_TRUE(log.has(kx::log_error,
                        "No free images available! image ???? --> in_use  free:   0  pending:   0  in_use:   4"));
}

TEST_F(Moves, EveryInUseAndPendingImageCanBeSentBackAtOnce)
{
    fill(1);
    fill(2);
    pool.GetFreeImage();
    pool.GetPendingImage();
    // Two images were filled, one of them was taken, and one free image is in use: 1 free, 1
    // pending, 2 in use.
    expect_counts(1, 1, 2);
    pool.FreeAllPendingImages();
    pool.FreeAllInUseImages();
    // The two bulk calls return every image to free, and the pool still holds four.
    expect_counts(4, 0, 0);
    EXPECT_EQ(pool.GetNumImages(), 4);
}

TEST_F(Moves, AReusedImageStartsWithThePoolsFormatAgain)
{
    OruImage* image = pool.GetFreeImage();
    image->width = 10;
    image->height = 5;
    image->pixel_count = 50;
    image->byte_count = 100;
    // Releasing an image resets the fields the holder changed back to the pool's format.
    ASSERT_TRUE(pool.ReleaseImage(image));
    for (OruImage* reused : free_images()) {
        EXPECT_EQ(reused->width, 64u);
        EXPECT_EQ(reused->height, 48u);
        EXPECT_EQ(reused->pixel_count, 64u * 48u);
        EXPECT_EQ(reused->byte_count, 64u * 48u * 2u);
    }
}

TEST_F(Moves, ANewFormatReachesOnlyImagesMadeForIt)
{
    // SetImageFormat alone leaves existing images unchanged, so byte_count still matches each
    // buffer.
    pool.SetImageFormat(128, 96, 12, 2);
    for (OruImage* image : free_images()) {
        EXPECT_EQ(image->width, 64u);
        EXPECT_EQ(image->byte_count, image->buffer_size);
    }
    // The same count of four now rebuilds, because the format changed.
    ASSERT_EQ(pool.AllocateImages(4), 0u);
    for (OruImage* image : free_images())
        EXPECT_EQ(image->width, 128u);
}

TEST_F(Moves, RebuildingFreesImagesOfEveryList)
{
    fill(1);
    pool.GetFreeImage();
    // The rebuild also frees the pending and in-use images, so only the two new free images
    // remain.
    ASSERT_EQ(pool.AllocateImages(2), 0u);
    expect_counts(2, 0, 0);
}

// A single list with three unlinked records; the list's name appears in its log lines.
class List : public ::testing::Test {
protected:
    Captured_log log;
    kx::Logger_record logger{"ImageManager", "camera 0"};
    oru::ImageList list{"m_ImageListFree", logger};
    oru::OruImageInternal a, b, c;
};

TEST_F(List, AfterRemovingTheLastImageANewOneBecomesTheLast)
{
    ASSERT_TRUE(list.Enqueue(&a));
    ASSERT_TRUE(list.Enqueue(&b));
    EXPECT_EQ(list.Remove(&b), &b);
    ASSERT_TRUE(list.Enqueue(&c));
    // Removing b and then enqueuing c must make c the new tail, so tail dequeues give c, then a,
    // then null.
    EXPECT_EQ(list.DequeueTail(), &c);
    EXPECT_EQ(list.DequeueTail(), &a);
    EXPECT_EQ(list.DequeueTail(), nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(List, AnImageAlreadyInAListIsNotLinkedTwice)
{
    oru::ImageList other("m_ImageListPending", logger);
    ASSERT_TRUE(list.Enqueue(&a));
    // A record already linked is refused by the same list and by any other list.
    EXPECT_FALSE(list.Enqueue(&a));
    EXPECT_FALSE(other.Enqueue(&a));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_TRUE(log.has(kx::log_trace, "***********************DUPLICATE IMAGE IN m_ImageListFree"));
    EXPECT_EQ(list.Dequeue(), &a);
    EXPECT_EQ(list.Dequeue(), nullptr);
    // Dequeuing from an empty list returns null and traces why.
    EXPECT_TRUE(log.has(kx::log_trace, "list:m_ImageListFree  list->head->next == list->head, returning 0"));
}

TEST_F(List, RemovingAnImageNotInTheListLeavesItAlone)
{
    ASSERT_TRUE(list.Enqueue(&a));
    // Removing an absent record returns null and keeps the one member.
    EXPECT_EQ(list.Remove(&b), nullptr);
    EXPECT_EQ(list.Count(), 1);
    auto lines = log.lines();
    // The pointer text varies from run to run, so only the start and end of the error line are
    // matched.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Captured_log::Line& line) {
        return line.level == kx::log_error && line.text.find("***FAILED*** to removed image:0x") == 0 &&
               line.text.find(" from m_ImageListFree list") != std::string::npos;
    }));
}

}  // namespace
