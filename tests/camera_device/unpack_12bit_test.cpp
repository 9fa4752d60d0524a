// Every form of the 12-bit unpacking that this processor runs, held to the
// portable form bit for bit.
#include "camera_device/unpack_12bit.h"
#include "tests/support/named_case.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace camera_device {

void PrintTo(const Unpack_12bit_form& form, std::ostream* out) { *out << form.name; }

}  // namespace camera_device

namespace {

using camera_device::Unpack_12bit_form;

class Unpack_form : public testing::TestWithParam<Unpack_12bit_form> {
protected:
    void SetUp() override
    {
        if (!GetParam().supported)
            GTEST_SKIP() << GetParam().name << " is not supported by this processor";
    }

    int unpack(std::uint16_t* out, const std::uint16_t* in, int words) const
    {
        return GetParam().unpack(out, in, words);
    }
};

TEST_P(Unpack_form, unpacks_the_camera_byte_order)
{
    const std::uint8_t bytes[] = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB};
    std::uint16_t words[3];
    std::memcpy(words, bytes, sizeof bytes);
    std::uint16_t pixels[4] = {};
    EXPECT_EQ(unpack(pixels, words, 3), 4);
    EXPECT_EQ(pixels[0], 0x321);
    EXPECT_EQ(pixels[1], 0x654);
    EXPECT_EQ(pixels[2], 0x987);
    EXPECT_EQ(pixels[3], 0xCBA);
}

TEST_P(Unpack_form, short_last_group_reads_nothing_beyond_its_words)
{
    auto words = std::make_unique<std::uint16_t[]>(4);  // the sanitizer watches its end
    words[0] = 0x4321;
    words[1] = 0x8765;
    words[2] = 0xCBA9;
    words[3] = 0x0FED;
    std::uint16_t pixels[8] = {};
    EXPECT_EQ(unpack(pixels, words.get(), 4), 8);
    EXPECT_EQ(pixels[4], 0xFED);
    EXPECT_EQ(pixels[5], 0);
    EXPECT_EQ(unpack(pixels, words.get(), 0), 0);
    EXPECT_EQ(unpack(pixels, words.get(), -1), 0);
}

// Input that ends where its allocation ends, so a read beyond it is caught
// under the sanitizer, at a word offset from the allocation's start.
class Packed_input {
public:
    Packed_input(int offset, int words, std::mt19937& random)
        : storage_(std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(offset + words))),
          words_(storage_.get() + offset)
    {
        for (int i = 0; i < offset + words; ++i)
            storage_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(random());
    }
    const std::uint16_t* words() const { return words_; }

private:
    std::unique_ptr<std::uint16_t[]> storage_;
    const std::uint16_t* words_;
};

// Output at a word offset, with guard words before and behind the pixels.
std::vector<std::uint16_t> unpacked(camera_device::Unpack_12bit_fn unpack, const std::uint16_t* in, int words,
                                    int offset, int& written)
{
    constexpr int guard = 24;
    std::vector<std::uint16_t> out(static_cast<std::size_t>(offset + 4 * (words + 2) / 3 + guard), 0xA5A5);
    written = unpack(out.data() + offset, in, words);
    return out;
}

// Every output alignment within 32 bytes, for a few input alignments.
void expect_same_as_portable(camera_device::Unpack_12bit_fn unpack, int words, int input_offsets,
                             std::mt19937& random)
{
    for (int in_offset = 0; in_offset < input_offsets; ++in_offset) {
        Packed_input input(in_offset, words, random);
        for (int out_offset = 0; out_offset < 16; ++out_offset) {
            int expected_count = 0, count = 0;
            auto expected =
                unpacked(camera_device::unpack_12bit_portable, input.words(), words, out_offset, expected_count);
            auto got = unpacked(unpack, input.words(), words, out_offset, count);
            ASSERT_EQ(count, expected_count) << words << " words";
            ASSERT_EQ(got, expected) << words << " words, input at +" << in_offset << ", output at +" << out_offset;
        }
    }
}

// Short lengths end on every remainder of every step; long ones are written
// with streaming stores after an aligning head, which every output alignment
// gives another length.
struct Length_case {
    int first, last;  // words
    int input_offsets;
};

// The forms held to the portable one, which is the definition.
std::vector<Unpack_12bit_form> vector_forms()
{
    std::vector<Unpack_12bit_form> forms;
    for (const Unpack_12bit_form& form : camera_device::unpack_12bit_forms())
        if (form.unpack != camera_device::unpack_12bit_portable)
            forms.push_back(form);
    return forms;
}

using Vector_form = Unpack_form;

TEST_P(Vector_form, matches_the_portable_form_on_every_length_and_alignment)
{
    std::mt19937 random(12);
    const Length_case cases[] = {{0, 100, 16}, {8170, 8192, 4}, {(1 << 18) - 2, (1 << 18) + 13, 2}};
    for (const Length_case& c : cases)
        for (int words = c.first; words <= c.last; ++words)
            ASSERT_NO_FATAL_FAILURE(expect_same_as_portable(GetParam().unpack, words, c.input_offsets, random));
}

INSTANTIATE_TEST_SUITE_P(Forms, Unpack_form,
                         testing::ValuesIn(camera_device::unpack_12bit_forms().begin(),
                                           camera_device::unpack_12bit_forms().end()),
                         Case_name());
INSTANTIATE_TEST_SUITE_P(Forms, Vector_form, testing::ValuesIn(vector_forms()), Case_name());

TEST(Unpack_12bit, the_portable_form_is_always_there_and_last)
{
    auto forms = camera_device::unpack_12bit_forms();
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(std::string(forms.back().name), "portable");
    EXPECT_TRUE(forms.back().supported);
}

}  // namespace
