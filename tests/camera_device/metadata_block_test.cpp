// Reading the metadata block at the head of a frame's first unit.
#include "camera_device/stream_format.h"
#include "tests/support/named_case.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using camera_device::unit_words;

// One tag of the metadata block: its four-character name and the 32-bit value that follows it.
struct Tag {
    const char* name;
    std::uint32_t value;
};

// A first unit: prefix, magic, its value word, then the tags from 32-bit word first_tag_word on.
std::vector<std::uint16_t> first_unit(const std::vector<Tag>& tags, std::size_t first_tag_word = 3)
{
    // The unit holds 16-bit words, so 32-bit word w is split over indices 2w (low half) and 2w+1
    // (high half); words that no tag reaches stay zero.
    std::vector<std::uint16_t> unit(unit_words, 0);
    auto put = [&](std::size_t word, std::uint32_t value) {
        unit[2 * word] = static_cast<std::uint16_t>(value);
        unit[2 * word + 1] = static_cast<std::uint16_t>(value >> 16);
    };
    auto tag = [](const char* name) {
        std::uint32_t value;
        std::memcpy(&value, name, 4);
        return value;
    };
    // Word 0 holds the prefix and word 1 the magic; word 2, the magic's value, stays zero, which
    // is why tags start at word 3 by default.
    put(0, camera_device::frame_start_prefix);
    put(1, tag("ORU\0"));
    std::size_t word = first_tag_word;
    // Each tag takes two 32-bit words, its name and then its value, so four tags from word 3 fill
    // words 3 to 10.
    for (const Tag& t : tags) {
        put(word, tag(t.name));
        put(word + 1, t.value);
        word += 2;
    }
    return unit;
}

std::optional<camera_device::Metadata_block> read(const std::vector<std::uint16_t>& unit)
{
    return camera_device::read_metadata_block(camera_device::Unit(unit.data(), unit_words));
}

TEST(Metadata_block, gives_the_block_length_and_packing)
{
    auto block = read(first_unit({{"FCNT", 7}, {"IFMT", 1}, {"IOFF", 5}, {"ENDT", 0}}));
    ASSERT_TRUE(block);
    // ENDT's value lands in word 10 here, and 40 is 10 words of 4 bytes.
    EXPECT_EQ(block->bytes, 40u);
    EXPECT_TRUE(block->packed);
    // An IFMT of 2 reads as unpacked, while the 1 above reads as packed; FCNT and IOFF are not
    // needed for a block to be read.
    EXPECT_FALSE(read(first_unit({{"IFMT", 2}, {"ENDT", 0}}))->packed);
}

TEST(Metadata_block, ending_on_the_units_last_pair_stays_within_the_unit)
{
    // Tags from word 4093 on: ENDT's value is the unit's last 32-bit word.
    auto block = read(first_unit({{"ENDT", 0}}, 4093));
    ASSERT_TRUE(block);
    // ENDT's value lies in word 4094, and 4094 × 4 = 16376.
    EXPECT_EQ(block->bytes, 16376u);
}

struct Refused_case {
    const char* name;
    std::vector<std::uint16_t> unit;

    // Lets gtest print a failing case by its name rather than by the unit's contents.
    friend void PrintTo(const Refused_case& c, std::ostream* out) { *out << c.name; }
};

class Metadata_block_refused : public testing::TestWithParam<Refused_case> {};

TEST_P(Metadata_block_refused, starts_no_frame)
{
    EXPECT_FALSE(read(GetParam().unit));
}

// ENDT in the unit's last 32-bit word, where its value would lie outside the unit.
std::vector<std::uint16_t> end_tag_in_last_word()
{
    auto unit = first_unit({});
    // Writes the tag's bytes straight into the last two 16-bit words, which make up the unit's
    // last 32-bit word.
    std::memcpy(&unit[unit_words - 2], "ENDT", 4);
    return unit;
}

std::vector<std::uint16_t> without_magic()
{
    auto unit = first_unit({{"ENDT", 0}});
    // Clearing the low half of word 1 is enough to spoil the magic.
    unit[2] = 0;
    return unit;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Metadata_block_refused,
    testing::Values(Refused_case{"no_magic", without_magic()},
                    Refused_case{"no_end_tag", first_unit({{"FCNT", 1}, {"IOFF", 2}})},
                    Refused_case{"end_tag_without_room_for_its_value", end_tag_in_last_word()},
                    Refused_case{"image_offset_not_behind_the_block", first_unit({{"IOFF", 9}, {"ENDT", 0}})},
                    Refused_case{"image_offset_far_outside_the_unit", first_unit({{"IOFF", 0x40000000}, {"ENDT", 0}})}),
    Case_name());

}  // namespace
