/*
 * Checks the two parsers of camera flash replies against tables of cases. parse_number_reply reads
 * the text after an echoed command as one lowercase hexadecimal 32-bit number. parse_read_reply
 * accepts a read reply only when it echoes the offset and count that were asked and carries
 * exactly that many bytes; when it refuses, it writes nothing to the output.
 */
#include "legacy_sdk/tap_balance/flash_reply.h"

#include <gtest/gtest.h>

#include <vector>

using tap_balance::parse_number_reply;
using tap_balance::parse_read_reply;

TEST(FlashReply, NumbersFollowTheEchoedCommand)
{
    // A trailing carriage return is allowed and leading zeros do not count toward the width, but
    // uppercase digits, stray letters, a missing value, another command and values above 32 bits
    // are refused.
    struct Case {
        const char* reply;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"tb p s 800", 0x800},
        {"tb p s 1f", 0x1f},
        {"tb p s 10\r", 0x10},
        {"tb p s ", std::nullopt},
        {"tb p s", std::nullopt},
        {"tb p n 10", std::nullopt},
        {"tb p s 1F", std::nullopt},
        {"tb p s 8x", std::nullopt},
        {"tb p s 100000800", std::nullopt},
        {"tb p s 0000ffffffff", 0xffffffff},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_number_reply(c.reply, "tb p s"), c.value) << c.reply;
}

TEST(FlashReply, ReadRepliesGiveExactlyTheBytesAsked)
{
    // Runs of spaces are allowed and a byte keeps only its low eight bits (1ab gives 0xab, 100
    // gives 0), but the command, the echoed offset and the echoed count must all match what was
    // asked.
    struct Case {
        const char* reply;
        std::uint32_t offset;
        int count;
        bool accepted;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"tb r 10 8 1 2 3 4 5 6 7 ff", 0x10, 8, true, {1, 2, 3, 4, 5, 6, 7, 0xff}},
        {"tb r  10  3  a  b  c", 0x10, 3, true, {0xa, 0xb, 0xc}},
        {"tb r 0 2 1ab 100\r\n", 0, 2, true, {0xab, 0x00}},
        {"tb r 8 0", 8, 0, true, {}},
        {"tb r 10 8 1 2 3 4 5 6 7", 0x10, 8, false, {}},
        {"tb r 10 8 1 2 3 4 5 6 7 8 9", 0x10, 8, false, {}},
        {"tb r 10 8 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32", 0x10, 8,
         false, {}},
        {"tb r 18 3 1 2 3", 0x10, 3, false, {}},
        {"tb r 10 4 1 2 3", 0x10, 3, false, {}},
        {"tb r 10 3 1 g 3", 0x10, 3, false, {}},
        {"tb r 100000000 8 1 2 3 4 5 6 7 8", 0, 8, false, {}},
        {"tb r 0 100000008 1 2 3 4 5 6 7 8", 0, 8, false, {}},
        {"tb w 10 3 1 2 3", 0x10, 3, false, {}},
        {"", 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        // Eight bytes of 0x5A show whether a refused reply wrote anything; no case asks for more
        // than eight bytes.
        std::vector<std::uint8_t> out(8, 0x5A);
        bool accepted = parse_read_reply(c.reply, c.offset, c.count, out.data());
        ASSERT_EQ(accepted, c.accepted) << c.reply;
        if (accepted)
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + c.count), c.bytes) << c.reply;
        else
            EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0x5A)) << c.reply;
    }
}
