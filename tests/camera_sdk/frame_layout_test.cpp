// Frame slots at arm and the tag block at the head of each frame.
#include "camera_sdk/frame_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace camera_sdk;

TEST(FrameSize, SlotIsTwoBytesPerPixelPlusTagRoom)
{
    // A slot holds two bytes per pixel plus 16384 bytes of tag room. 1920 x 1080 gives 4,163,584
    // bytes and ten slots give 41,635,840; 64 x 64 gives 8192 + 16384 = 24,576.
    EXPECT_EQ(slot_size(1920, 1080), 1920u * 1080 * 2 + 16384);
    EXPECT_EQ(acquisition_buffer_size(1920, 1080, 10), 41635840);
    EXPECT_EQ(acquisition_buffer_size(64, 64, 1), 64 * 64 * 2 + 16384);
}

TEST(FrameSize, ArmsThatGiveNoSlotOrOverflowAreRefused)
{
    struct Case {
        std::int64_t width, height, frames;
    } refused[] = {
        {0, 1080, 1},          {1920, 0, 1},        {-4, 1080, 1},     {1920, 1080, 0},
        {65536, 65536, 1},     // 8 GiB for one slot
        {2048, 2048, 256},     // 2 GiB in all
        {46341, 46341, 1},     // width x height overflows 31 bits
        {INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(acquisition_buffer_size(c.width, c.height, c.frames))
            << c.width << " x " << c.height << " x " << c.frames;
    // A false result means refused. 255 slots of 2048 x 2048 make 2,143,272,960 bytes, just under
    // 2,147,483,647, so they pass where 256 slots do not.
    EXPECT_TRUE(acquisition_buffer_size(2048, 2048, 255));
}

namespace {

// A slot as the device module leaves it: tag block, then pixels.
struct Slot {
    // slot_size(4, 2) is 4 x 2 x 2 + 16384 = 16,400 zero-filled bytes.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(slot_size(4, 2));

    // word copies a 32-bit value to byte 4 x index in host byte order. tag puts a four-byte name
    // in one word and its value in the next, which is why the tests place tags at even indices.
    void word(std::size_t index, std::uint32_t value) { std::memcpy(&bytes[4 * index], &value, 4); }
    void tag(std::size_t index, const char* name, std::uint32_t value)
    {
        std::memcpy(&bytes[4 * index], name, 4);
        word(index + 1, value);
    }
};

}  // namespace

TEST(FrameMetadata, TagsGiveCountOffsetAndSize)
{
    // The block opens with the magic name, then tag pairs up to ENDT at words 8 and 9. An IOFF
    // value of 8 puts the image 64 bytes into the slot, and the metadata is the 64 bytes before
    // it.
    Slot slot;
    slot.tag(0, "ORU\0", 1);
    slot.tag(2, "FCNT", 17);
    slot.tag(4, "IFMT", 0);
    slot.tag(6, "IOFF", 8);
    slot.tag(8, "ENDT", 0);
    auto info = read_image_metadata(slot.bytes.data(), slot.bytes.size());
    EXPECT_EQ(info.frame_count, 17);
    EXPECT_EQ(info.metadata, slot.bytes.data());
    EXPECT_EQ(info.metadata_size, 64);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(info.image), slot.bytes.data() + 64);
}

TEST(FrameMetadata, WithoutMagicTheFrameIsTheImage)
{
    Slot slot;
    // Changing one letter of the magic makes the whole slot the image, with no metadata and a
    // count of 0.
    slot.tag(0, "ORV\0", 1);
    auto info = read_image_metadata(slot.bytes.data(), slot.bytes.size());
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(info.image), slot.bytes.data());
    EXPECT_EQ(info.metadata, nullptr);
    EXPECT_EQ(info.metadata_size, 0);
    EXPECT_EQ(info.frame_count, 0);
}

TEST(FrameMetadata, MissingOrImpossibleOffsetGivesNoImage)
{
    // Without IOFF, the frame count is still read but no image is given.
    Slot slot;
    slot.tag(0, "ORU\0", 1);
    slot.tag(2, "FCNT", 3);
    slot.tag(4, "ENDT", 0);
    auto info = read_image_metadata(slot.bytes.data(), slot.bytes.size());
    EXPECT_EQ(info.image, nullptr);
    EXPECT_EQ(info.metadata_size, 0);
    EXPECT_EQ(info.frame_count, 3);

    // Overwriting ENDT with an offset far past the 16,400-byte slot is rejected the same way.
    slot.tag(4, "IOFF", 0x10000000);  // far beyond the slot
    slot.tag(6, "ENDT", 0);
    info = read_image_metadata(slot.bytes.data(), slot.bytes.size());
    EXPECT_EQ(info.image, nullptr);
}

TEST(FrameMetadata, BlockWithoutEndIsReadOnlyWithinTheSlot)
{
    // A small slot with no ENDT: the scan stops at the slot's end (ASan checks it).
    std::vector<std::uint8_t> frame(32, 0);
    std::memcpy(frame.data(), "ORU\0", 4);
    std::memcpy(frame.data() + 8, "FCNT", 4);
    frame[12] = 9;
    auto info = read_image_metadata(frame.data(), frame.size());
    EXPECT_EQ(info.frame_count, 9);
}
