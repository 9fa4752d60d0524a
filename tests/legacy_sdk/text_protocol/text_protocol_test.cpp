// Text datagrams: the bytes a command goes out as, and replies taken apart.
#include "text_protocol/text_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "datagram/datagram.h"
#include "tests/legacy_sdk/support/captured_log.h"
#include "tests/legacy_sdk/support/scripted_camera.h"

namespace {

// The string's characters only, with no terminator.
Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A reply text as the camera sends it: the text, then a three-byte trailer.
Bytes with_trailer(const std::string& text)
{
    Bytes bytes = text_bytes(text);
    // CR, LF and NUL: the three bytes Recv strips from every reply.
    bytes.insert(bytes.end(), {'\r', '\n', 0});
    return bytes;
}

// A text reply: id 9, big-endian payload length, payload.
Bytes text_reply(const Bytes& payload, std::uint8_t id = 9)
{
    // Three header bytes, then the payload: id, length high byte, length low byte. For example,
    // 4095 is stored as 0x0F 0xFF and 4096 as 0x10 0x00, as the bad-length test queues by hand.
    Bytes datagram(3 + payload.size());
    datagram[0] = id;
    datagram[1] = static_cast<std::uint8_t>(payload.size() >> 8);
    datagram[2] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), datagram.begin() + 3);
    return datagram;
}

class Text : public ::testing::Test {
protected:
    Text() { protocol.SetCamera(&camera); }

    // Declared first so the log capture is in place before the protocol exists and lasts until it
    // is gone.
    Captured_log log;
    Fake_time time;
    Scripted_camera camera{time};
    oru::TextProtocol protocol{"camera 0", time};
};

TEST_F(Text, ACommandGoesOutAsItsBytesAfterAThreeByteHeader)
{
    // Each expected datagram is id 9 and the two length bytes, then the text as given; an empty
    // command goes out as the bare header.
    const std::pair<std::string, Bytes> cases[] = {
        {"info\r\n", {0x09, 0x00, 0x06, 'i', 'n', 'f', 'o', '\r', '\n'}},
        {"tb", {0x09, 0x00, 0x02, 't', 'b'}},
        {"", {0x09, 0x00, 0x00}},
    };
    // Each send queues one reply, and Recv(nullptr, 0) takes and discards it, returning true, so
    // every case starts with an empty link.
    camera.on_send = [](Scripted_camera& c, const Bytes&) { c.queue(text_reply(with_trailer("ok"))); };
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(protocol.Send(text.c_str())) << text;
        EXPECT_EQ(camera.sent().back(), expected) << text;
        EXPECT_TRUE(protocol.Recv(nullptr, 0)) << text;
    }
    EXPECT_TRUE(log.has(kx::log_trace, "Sending \"info\r\n\""));
    // The trace shows the whole datagram length: 3 header bytes plus the 6 bytes of "info\r\n".
    EXPECT_TRUE(log.has(kx::log_trace, "datagram:   9 len:9 "));
}

TEST_F(Text, TheLongestCommandFitsAndALongerOneIsRefusedUnsent)
{
    std::string longest(250, 'a');
    // 250 characters make a 253-byte datagram whose low length byte is 250. At 251 characters, or
    // with a null command, Send refuses, and the camera still holds only the one datagram.
    ASSERT_TRUE(protocol.Send(longest.c_str()));
    ASSERT_EQ(camera.sent().back().size(), 253u);
    EXPECT_EQ(camera.sent().back()[2], 250);
    EXPECT_FALSE(protocol.Send(std::string(251, 'a').c_str()));
    EXPECT_FALSE(protocol.Send(nullptr));
    EXPECT_EQ(camera.sent().size(), 1u);
}

TEST_F(Text, ASendCountsAsDoneWhateverTheInterfaceTook)
{
    // The scripted camera takes no bytes, yet Send still reports success, as the test name says.
    camera.accept = 0;
    EXPECT_TRUE(protocol.Send("arm\r\n"));
}

TEST(TextWithoutCamera, NeitherSendsNorReceives)
{
    // Built without a time source and without a camera.
    oru::TextProtocol protocol("camera 0");
    Captured_log log;
    EXPECT_FALSE(protocol.HasCamera());
    EXPECT_FALSE(protocol.Send("name\r\n"));
    char out[8] = "x";
    EXPECT_FALSE(protocol.Recv(out, sizeof out));
    // Even without a camera, Recv writes an empty string over the caller's "x".
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(log.has(kx::log_trace, "m_Camera is 0"));
}

TEST_F(Text, AReplyLosesItsLastThreeBytes)
{
    // Only the last three bytes go: inner spaces, the trailing space and letter case survive.
    camera.queue(text_reply(with_trailer("FPGA:  1a2B ")));
    char out[256];
    ASSERT_TRUE(protocol.Recv(out, sizeof out));
    EXPECT_STREQ(out, "FPGA:  1a2B ");
}

TEST_F(Text, TheDatagramIdIsNotLookedAt)
{
    // Id 0 in place of 9 still yields the text.
    camera.queue(text_reply(with_trailer("ok"), 0));
    char out[16];
    ASSERT_TRUE(protocol.Recv(out, sizeof out));
    EXPECT_STREQ(out, "ok");
}

TEST_F(Text, AReplyShorterThanItsTrailerGivesAnEmptyText)
{
    // Payloads of 0, 1 and 3 bytes; even "abc", as long as the trailer, leaves no text. The buffer
    // starts as "stale" to show it is overwritten.
    for (const Bytes& payload : {Bytes{}, Bytes{'a'}, Bytes{'a', 'b', 'c'}}) {
        camera.queue(text_reply(payload));
        char out[8] = "stale";
        ASSERT_TRUE(protocol.Recv(out, sizeof out)) << payload.size();
        EXPECT_STREQ(out, "") << payload.size();
    }
}

TEST_F(Text, AReplyLongerThanTheCallersBufferIsCutAndTerminated)
{
    // A 4095-byte payload into 256 bytes: 255 'z' plus the terminator at out[255]. The 0x55 at
    // out[256] shows nothing is written past the given size, and no pending bytes show the other
    // 3840 bytes were read and dropped.
    camera.queue(text_reply(Bytes(4095, 'z')));
    char out[257];
    std::memset(out, 0x55, sizeof out);
    ASSERT_TRUE(protocol.Recv(out, 256));
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_EQ(out[256], 0x55);
    EXPECT_EQ(camera.pending_bytes(), 0u);
}

TEST_F(Text, TheLongestReplyIsTakenAndOneByteMoreIsABadLength)
{
    camera.queue(text_reply(Bytes(4095, 'y')));
    EXPECT_TRUE(protocol.Recv(nullptr, 0));
    // A length of 4096 is one past the largest accepted (4095), so Recv refuses it and logs the
    // value.
    camera.queue({9, 0x10, 0x00});
    char out[8];
    EXPECT_FALSE(protocol.Recv(out, sizeof out));
    EXPECT_TRUE(log.has(kx::log_error, "***ERROR***: TextProtocol::Recv() - bad length value 4096\n"));
}

TEST_F(Text, ANeverAnsweredHeaderTimesOutAfterItsBudget)
{
    // Nothing is queued, so stage 1 (the 3-byte header) waits out its 5000 ms budget.
    std::uint32_t before = time.Milliseconds();
    char out[8];
    EXPECT_FALSE(protocol.Recv(out, sizeof out));
    // The stage's budget, then one short read that finds the link empty.
    EXPECT_GT(time.Milliseconds() - before, 5000u);
    EXPECT_LE(time.Milliseconds() - before, 5500u + oru::datagram_drain_timeout_ms);
    EXPECT_TRUE(log.has(kx::log_error,
                        "\n***ERROR***: TextProtocol::Recv() - stage 1, timeout (timeout_ms:5000) bytes_to_recv:3 "
                        "rx_index:0 str:\"\"\n"));
}

TEST_F(Text, APayloadCutShortTimesOutInItsOwnStage)
{
    camera.queue(text_reply(with_trailer("name \"cam\"")));
    // The payload "0123456789" makes a 13-byte datagram, cut to 9: the header plus 6 payload
    // bytes. Stage 2 then waits for the missing 4 with rx_index 6, as the logged line shows.
    Bytes cut = text_reply(text_bytes("0123456789"));
    cut.resize(cut.size() - 4);
    char out[32];
    // A whole reply first succeeds, so the failure below comes from the cut datagram alone.
    ASSERT_TRUE(protocol.Recv(out, sizeof out));
    EXPECT_STREQ(out, "name \"cam\"");
    camera.queue(cut);
    EXPECT_FALSE(protocol.Recv(out, sizeof out));
    EXPECT_TRUE(log.has(kx::log_error,
                        "***ERROR***: stage 2, timeout (timeout_ms:5000) bytes_to_recv:4 rx_index:6 str:\"\""));
}

TEST_F(Text, RepliesArrivingInPiecesAreAssembled)
{
    // Replies now arrive in pieces of chunk bytes, so Recv must keep reading until the header and
    // the payload are complete.
    camera.chunk = 2;
    camera.queue(text_reply(with_trailer("info: model Q27v")));
    char out[64];
    ASSERT_TRUE(protocol.Recv(out, sizeof out));
    EXPECT_STREQ(out, "info: model Q27v");
}

}  // namespace
