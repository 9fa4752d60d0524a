// Replies that do not fit what was asked fail the exchange: nothing is
// written beyond a buffer and the held value stays.
#include "tests/legacy_sdk/register_table/table_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

using oru::SyncTable;

// One malformed answer: each test queues the whole of it, plus any trailing bytes it carries, for
// every register request it answers.
struct Malformed_case {
    const char* name;
    Bytes answer;
    // The two cases with false are well-framed value replies whose only fault is a data length
    // other than four, so only value reads are failed by them.
    bool fails_buffer_reads = true;  // a buffer read takes fewer than four bytes
};

// Takes the bytes by value, so good_reply itself stays intact; `at` must be below the size.
Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

// A well-framed GET reply holding 5: byte 0 is the datagram id, bytes 1 and 2 the payload length
// with the high byte first, byte 5 the data length. It has no exception datagram, so each case
// appends its own.
const Bytes good_reply = value_reply(oru::SYNC_TABLE_CMD_GET, 5);

// Example: Bytes{0, 0x01, 0x00} announces a payload of 0x0100 = 256 bytes, one more than 255. {0,
// 0, 2, GET, 0} gives a payload of two bytes, too short to reach the data length at byte 5. {0, 0,
// 2, 0, 0} is an exception datagram that stops before its code byte.
const Malformed_case malformed_cases[] = {
    {"data length beyond the payload", with_byte(good_reply, 5, 9) + no_exception()},
    {"value reply with two data bytes", reply(oru::SYNC_TABLE_CMD_GET, {1, 2}) + no_exception(), false},
    {"value reply with eight data bytes", reply(oru::SYNC_TABLE_CMD_GET, Bytes(8, 1)) + no_exception(), false},
    {"payload too short for a data length", Bytes{0, 0, 2, oru::SYNC_TABLE_CMD_GET, 0} + no_exception()},
    {"text datagram id", with_byte(good_reply, 0, 9) + no_exception()},
    {"exception datagram of another id", good_reply + Bytes{9, 0, 0}},
    {"exception without its code", good_reply + Bytes{0, 0, 2, 0, 0}},
    {"payload longer than 255", Bytes{0, 0x01, 0x00} + Bytes(256, 0x41)},
    {"exception payload longer than 255", good_reply + Bytes{0, 0x01, 0x00} + Bytes(256, 0x41)},
};

// Each register request is answered with the malformed reply, each text
// command (a link settling after a reply it cannot place) as a camera answers it.
TEST(MalformedReply, FailsTheReadAndLeavesOutAndTheHeldValueAlone)
{
    // A fresh clock, camera and table per case keep bytes left on one case's link out of the next.
    for (const Malformed_case& malformed : malformed_cases) {
        Fake_time clock;
        Scripted_camera camera(clock);
        SyncTable table("camera 0", clock);
        table.SetCamera(&camera);
        camera.on_send = [&malformed](Scripted_camera& c, const Bytes& request) {
            c.queue(request[0] == oru::DATAGRAM_ID_TEXT ? text_command_reply() : malformed.answer);
        };
        // The sentinel shows Get wrote nothing to the out value when it failed.
        std::uint32_t value = 0xAAAAAAAA;
        EXPECT_FALSE(table.Get(oru::EXPOSURE_TIME, &value)) << malformed.name;
        EXPECT_EQ(value, 0xAAAAAAAAu) << malformed.name;
        // Only register-id requests are counted, so the text commands that settle the link do not
        // count. Four is every attempt of a read that never succeeds.
        const auto reads = std::count_if(camera.sent().begin(), camera.sent().end(),
                                         [](const Bytes& sent) { return sent[0] == oru::DATAGRAM_ID_REGISTER_TABLE; });
        EXPECT_EQ(reads, 4) << malformed.name;
        // Locked, Get answers the held value without traffic, so 0 shows that none of the failed
        // attempts stored anything.
        table.SetFlags(oru::EXPOSURE_TIME, oru::SYNC_TABLE_FLAG_LOCKED);
        EXPECT_TRUE(table.Get(oru::EXPOSURE_TIME, &value));
        EXPECT_EQ(value, 0u) << malformed.name;
    }
}

// The result of Get is not checked here: the point is that the 32-byte buffer keeps its fill.
// Every request, text ones included, gets the malformed answer.
TEST(MalformedReply, FailsABufferReadWithoutTouchingTheBuffer)
{
    for (const Malformed_case& malformed : malformed_cases) {
        if (!malformed.fails_buffer_reads)
            continue;
        Fake_time clock;
        Scripted_camera camera(clock);
        SyncTable table("camera 0", clock);
        table.SetCamera(&camera);
        camera.on_send = [&malformed](Scripted_camera& c, const Bytes&) { c.queue(malformed.answer); };
        // 32 bytes is the most a buffer entry takes; the 0xEE fill makes any write visible.
        std::uint8_t buffer[32];
        std::memset(buffer, 0xEE, sizeof buffer);
        table.Get(oru::SERIAL_NUMBER, buffer);
        EXPECT_EQ(Bytes(buffer, buffer + 32), Bytes(32, 0xEE)) << malformed.name;
    }
}

// With overrun set, even good_reply with no_exception fails the read, and the out value keeps 1.
TEST(MalformedReply, ACameraAnsweringMoreBytesThanAskedFailsTheRead)
{
    Fake_time clock;
    Scripted_camera camera(clock);
    SyncTable table("camera 0", clock);
    table.SetCamera(&camera);
    camera.overrun = 64;
    camera.on_send = [](Scripted_camera& c, const Bytes&) { c.queue(good_reply + no_exception()); };
    std::uint32_t value = 1;
    EXPECT_FALSE(table.Get(oru::EXPOSURE_TIME, &value));
    EXPECT_EQ(value, 1u);
}

class Realign : public Table_fixture {};

// Attempt one gets a complete reply with two data bytes and a CHANGE EXCEPTION (17) datagram. Both
// are read off, so attempt two reads its own reply of 2 and no bytes remain pending.
TEST_F(Realign, AWellFramedBadReplyIsConsumedWholeSoTheRetryReadsItsOwnReply)
{
    int attempt = 0;
    camera.on_send = [&attempt](Scripted_camera& c, const Bytes&) {
        if (++attempt == 1)
            c.queue(reply(oru::SYNC_TABLE_CMD_GET, {1, 2}) + exception(17));
        else
            c.queue(value_reply(oru::SYNC_TABLE_CMD_GET, 2) + no_exception());
    };
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::EXPOSURE_TIME, &value));
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(camera.pending_bytes(), 0u);
}

// The reply has no exception datagram, so each of the four attempts times out waiting for it and
// logs once.
TEST_F(Realign, AReplyWhoseExceptionNeverComesFailsTheRead)
{
    answer_each(good_reply);
    std::uint32_t value = 0;
    EXPECT_FALSE(table.Get(oru::EXPOSURE_TIME, &value));
    EXPECT_EQ(log.with_text("timeout in exception").size(), 4u);
}

// Dropping the last two bytes leaves the payload shorter than its header announces; the read fails
// even with a null out.
TEST_F(Realign, AReplyCutShortTimesOutInItsPayload)
{
    answer_each(Bytes(good_reply.begin(), good_reply.end() - 2));
    EXPECT_FALSE(table.Get(oru::EXPOSURE_TIME, nullptr));
    EXPECT_FALSE(log.with_text("timeout").empty());
}

}  // namespace
