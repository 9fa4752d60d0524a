// A camera that answers a text command late, and in a datagram of the
// register id: the link must not count that reply as a register reply, whose
// exception datagram would then be left over for the next exchange to take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/legacy_sdk/register_table/table_fixture.h"
#include "text_protocol/text_protocol.h"

namespace {

// A text reply as the camera sends it: the text, CR, LF and NUL.
Bytes text_reply(std::uint8_t id, const std::string& text)
{
    Bytes datagram{id, 0, static_cast<std::uint8_t>(text.size() + 3)};
    datagram.insert(datagram.end(), text.begin(), text.end());
    datagram.insert(datagram.end(), {'\r', '\n', 0});
    return datagram;
}

std::string text_of(const Bytes& request) { return std::string(request.begin() + 3, request.end() - 2); }

// Every register read answers 1000 + its index and every text command
// "<command> ok", except the first command's reply: it comes with id 0, ahead
// of the reply to whatever is asked next.
class Reply_kind : public testing::TestWithParam<bool> {
protected:
    Reply_kind()
    {
        table.SetCamera(&camera);
        table.ShareLink(link);
        text.SetCamera(&camera);
        text.ShareLink(link);
        camera.on_send = [this](Scripted_camera& scripted, const Bytes& request) {
            scripted.queue(late_);
            late_.clear();
            if (request[0] == oru::DATAGRAM_ID_TEXT && !lost_one_) {
                lost_one_ = true;
                late_ = text_reply(oru::DATAGRAM_ID_REGISTER_TABLE, text_of(request) + " ok");
                return;
            }
            if (request[0] == oru::DATAGRAM_ID_TEXT) {
                scripted.queue(text_reply(oru::DATAGRAM_ID_TEXT, text_of(request) + " ok"));
                return;
            }
            std::uint32_t index = 0;
            std::memcpy(&index, &request[6], sizeof index);
            scripted.queue(value_reply(request[3], 1000 + index) + no_exception());
        };
    }

    // A read that answers true answers its own register.
    bool read(int index)
    {
        std::uint32_t value = 0;
        if (!table.Get(index, &value)) return false;
        EXPECT_EQ(value, 1000u + index) << "register " << index;
        return true;
    }

    // A command that answers true answers its own reply.
    bool command(const char* name)
    {
        char reply[256] = {};
        const std::string line = std::string(name) + "\r\n";
        if (!text.Exchange(line.c_str(), reply, sizeof reply)) return false;
        EXPECT_STREQ(reply, (std::string(name) + " ok").c_str());
        return true;
    }

    Fake_time time;
    Scripted_camera camera{time};
    oru::Link_state link;
    oru::SyncTable table{"camera 0", time};
    oru::TextProtocol text{"camera 0", time};
    Bytes late_;
    bool lost_one_ = false;
};

// The late reply comes while a register read waits (false), or while the
// register read that settles the link for the next text command waits (true).
TEST_P(Reply_kind, ALateTextReplyWithTheRegisterIdIsNeverTakenForAnotherReply)
{
    EXPECT_FALSE(command("name"));
    if (GetParam())
        EXPECT_TRUE(command("stop"));
    else
        EXPECT_TRUE(read(oru::H_SIZE));
    EXPECT_TRUE(command("temp"));
    EXPECT_TRUE(read(oru::V_SIZE));
    EXPECT_TRUE(command("mode"));
    EXPECT_TRUE(read(oru::EXPOSURE_TIME));
}

INSTANTIATE_TEST_SUITE_P(During, Reply_kind, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "the_settling_read" : "a_read");
});

}  // namespace
