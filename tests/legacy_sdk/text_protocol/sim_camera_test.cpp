// Text commands to the simulated legacy camera and its replies, whole and damaged.
#include "text_protocol/text_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/legacy_sdk/support/link_camera.h"

namespace {

// Members are built in declaration order (sim, time, interface, protocol), so the Link_camera
// exists before the constructor hands it to the protocol. Replies travel from the simulated
// camera's link through Link_camera, which also gets the Fake_time, to the TextProtocol.
class Sim_text : public ::testing::Test {
protected:
    Sim_text() { protocol.SetCamera(&interface); }

    void inject(int fault, int times)
    {
        // An ASSERT inside a void helper ends only this helper, not the calling test, so a test
        // keeps running after a fault that failed to arm.
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim.camera(), 9, fault, 0, times), 1);
    }
    std::string ask(const char* command)
    {
        // Recv is given sizeof reply, so the longest text a test can see is 255 characters plus
        // its terminator.
        char reply[256];
        EXPECT_TRUE(protocol.Send(command));
        // The command is streamed into the failure message so a failed exchange names what was
        // asked.
        EXPECT_TRUE(protocol.Recv(reply, sizeof reply)) << command;
        return reply;
    }

    Simulated_camera sim{Simulated_camera::usb_config()};
    Fake_time time;
    Link_camera interface{sim.link(), &time};
    oru::TextProtocol protocol{"camera 0", time};
};

TEST_F(Sim_text, TheNameComesBackQuoted)
{
    EXPECT_NE(ask("name\r\n").find("\"simulated legacy camera\""), std::string::npos);
    // The simulated camera records each request verbatim: here exactly one, with its CR LF ending.
    EXPECT_EQ(sim.requests(), (std::vector<std::string>{"name\r\n"}));
}

TEST_F(Sim_text, InfoCarriesTheFpgaVersion)
{
    EXPECT_NE(ask("info\r\n").find("FPGA: 1a2b"), std::string::npos);
}

TEST_F(Sim_text, ARenamedCameraAnswersItsNewName)
{
    // The reply to the rename is taken only to keep the link in step; its text is not checked.
    ask("name new name\r\n");
    EXPECT_NE(ask("name\r\n").find("\"new name\""), std::string::npos);
}

TEST_F(Sim_text, AReplyCutToTwoBytesIsAnEmptyText)
{
    // A reply shorter than the three-byte trailer comes back as an empty text, not as a failure.
    inject(KX_SIM_LEGACY_FAULT_SHORT_REPLY, 1);
    EXPECT_EQ(ask("info\r\n"), "");
}

TEST_F(Sim_text, TheLongestReplyIsCutToTheCallersBuffer)
{
    // The fault holds for one reply: the first info is cut to fit the 256-byte buffer (255
    // characters), and the second, whole reply proves the cut reply was read to its end.
    inject(KX_SIM_LEGACY_FAULT_LONG_REPLY, 1);
    EXPECT_EQ(ask("info\r\n").size(), 255u);
    EXPECT_NE(ask("info\r\n").find("FPGA:"), std::string::npos);
}

TEST_F(Sim_text, AReplyOneByteTooLongIsABadLength)
{
    // The reply's length value is over the limit, so Recv refuses it after Send went out fine.
    inject(KX_SIM_LEGACY_FAULT_OVERSIZE, 1);
    char reply[256];
    ASSERT_TRUE(protocol.Send("info\r\n"));
    EXPECT_FALSE(protocol.Recv(reply, sizeof reply));
}

TEST_F(Sim_text, NoReplyTimesOut)
{
    inject(KX_SIM_LEGACY_FAULT_NO_REPLY, 1);
    char reply[256];
    ASSERT_TRUE(protocol.Send("info\r\n"));
    // Time is the fake clock, which the failing Recv must advance beyond the 5000 ms budget.
    std::uint32_t before = time.Milliseconds();
    EXPECT_FALSE(protocol.Recv(reply, sizeof reply));
    EXPECT_GT(time.Milliseconds() - before, 5000u);
}

TEST_F(Sim_text, AReplyStoppingHalfWayTimesOutInItsPayload)
{
    // The header arrives but the payload stops short, so Recv fails while waiting for the rest.
    inject(KX_SIM_LEGACY_FAULT_TRUNCATED, 1);
    char reply[256];
    ASSERT_TRUE(protocol.Send("info\r\n"));
    EXPECT_FALSE(protocol.Recv(reply, sizeof reply));
}

// A reply that came late (behind the next command) or too long leaves bytes on
// the link; after it a command either fails or gets its own reply, and the
// link is clean again after one failure at most.
TEST_F(Sim_text, AfterALateOrOversizedReplyEachCommandGetsItsOwnReply)
{
    // Each command's expected fragment appears in its own reply, so a reply left over from the
    // previous command fails the check.
    struct Command_case {
        const char* command;
        const char* reply_holds;
    };
    const Command_case commands[] = {
        {"name\r\n", "\"simulated legacy camera\""}, {"stop\r\n", "stop"}, {"info\r\n", "FPGA:"},
        {"arm\r\n", "arm"},  {"stop\r\n", "stop"},
    };
    // Each fault is armed for one reply, and it spoils the reply to the info sent just below.
    for (int fault : {KX_SIM_LEGACY_FAULT_LATE, KX_SIM_LEGACY_FAULT_OVERSIZE}) {
        SCOPED_TRACE(fault);
        inject(fault, 1);
        char reply[256];
        ASSERT_TRUE(protocol.Send("info\r\n"));
        EXPECT_FALSE(protocol.Recv(reply, sizeof reply));
        // Counts the commands whose reply was lost to leftover bytes; at most one may fail before
        // the link is in step again.
        int failed = 0;
        for (const Command_case& c : commands) {
            ASSERT_TRUE(protocol.Send(c.command));
            if (!protocol.Recv(reply, sizeof reply)) {
                ++failed;
                // A failed Recv leaves nothing worth checking in reply, so the content check is
                // skipped.
                continue;
            }
            EXPECT_NE(std::string(reply).find(c.reply_holds), std::string::npos) << c.command << " got " << reply;
        }
        EXPECT_LE(failed, 1);
    }
}

}  // namespace
