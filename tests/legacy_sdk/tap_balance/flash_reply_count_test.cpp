// Replies a camera could give that the simulator never does: more or fewer
// byte words than the read asked for, or the echo of another read. The read is
// tried twice and then fails; nothing is written beyond the caller's bytes.
#include "legacy_sdk/tap_balance/tap_balance.h"
#include "tests/legacy_sdk/support/scripted_camera.h"
#include "text_protocol/text_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

Bytes text_datagram(const std::string& text)
{
    std::string payload = text + "\r\n";
    payload += '\0';
    Bytes bytes{9, static_cast<std::uint8_t>(payload.size() >> 8), static_cast<std::uint8_t>(payload.size())};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Answers "tb r <offset> <count>" with the echo and count + extra byte words,
// echoing offset + echo_shift; every other command with its own text.
struct Read_replies {
    int extra = 0;
    unsigned echo_shift = 0;

    std::string operator()(const std::string& command) const
    {
        unsigned offset = 0;
        int count = 0;
        if (std::sscanf(command.c_str(), "tb r %x %x", &offset, &count) != 2)
            return command;
        char echo[32];
        std::snprintf(echo, sizeof echo, "tb r %x %x", offset + echo_shift, static_cast<unsigned>(count));
        std::string reply = echo;
        for (int i = 0; i < count + extra; ++i)
            reply += " 5a";
        return reply;
    }
};

}  // namespace

TEST(FlashReplyCount, ReadsOfOtherThanTheAskedBytesFail)
{
    struct Case {
        const char* name;
        Read_replies replies;
        bool read;
    } cases[] = {
        {"as asked", {0, 0}, true},
        {"one byte short", {-1, 0}, false},
        {"one byte more", {1, 0}, false},
        {"hundreds of bytes more", {300, 0}, false},
        {"another offset", {0, 8}, false},
    };
    for (const Case& c : cases) {
        Fake_time time;
        Scripted_camera camera(time);
        camera.on_send = [&c](Scripted_camera& self, const Bytes& sent) {
            self.queue(text_datagram(c.replies(std::string(sent.begin() + 3, sent.end()))));
        };
        oru::TextProtocol protocol("camera 0", time);
        protocol.SetCamera(&camera);
        oru::TapBalance tap_balance("camera 0");
        tap_balance.SetTextProtocol(&protocol);
        std::uint8_t hash[21];
        std::fill(std::begin(hash), std::end(hash), 0x11);
        EXPECT_EQ(tap_balance.GetTableHashFromCamera(tap_balance::TAP_BALANCE_SELECT_20MHZ, hash), c.read) << c.name;
        EXPECT_EQ(hash[20], 0x11) << c.name;
        const auto tries = std::count_if(camera.sent().begin(), camera.sent().end(), [](const Bytes& sent) {
            return std::string(sent.begin() + 3, sent.end()) == "tb r 0 8";
        });
        EXPECT_EQ(tries, c.read ? 1 : 2) << c.name;
    }
}
