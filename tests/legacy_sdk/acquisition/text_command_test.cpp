// Free text commands: the reply reaches the text command callback, cut to the
// reply buffer when the camera says more, and the next command still works.
#include <cstring>

#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

// The context pointer is the Replies object itself, so one instance gathers every reply in the
// order it arrived.
struct Replies {
    static void heard(const char* reply, void* context)
    {
        // Building a std::string copies the reply up to its terminator, so the test can still read
        // it after the callback has returned.
        static_cast<Replies*>(context)->texts.emplace_back(reply);
    }
    std::vector<std::string> texts;
};

class Text_commands : public Acquisition_fixture {
protected:
    // A failed open is only recorded here, and each test then stops at its own ASSERT_NE on
    // control_.
    Text_commands() : control_(open_only(small_config(KX_SIM_LEGACY_USB, "TX1")))
    {
        EXPECT_NE(control_, nullptr);
        if (control_ != nullptr) {
            EXPECT_TRUE(control_->SetTextCommandCallback(&Replies::heard, &replies_));
        }
    }

    // This is the simulated camera that the tests use for fault injection and for reading back the
    // requests it received.
    kx_sim_legacy_camera* camera() { return cameras_.front().get(); }

    oru::OruCameraControl* control_;
    Replies replies_;
};

TEST_F(Text_commands, TheReplyReachesTheCallback)
{
    ASSERT_NE(control_, nullptr);
    ASSERT_TRUE(control_->SetTextCommand("info\r\n"));
    // The size is checked right after the call with no wait, so the reply must reach the callback
    // before SetTextCommand returns.
    ASSERT_EQ(replies_.texts.size(), 1u);
    EXPECT_NE(replies_.texts[0].find("FPGA: 1a2b"), std::string::npos) << replies_.texts[0];
    EXPECT_EQ(requests(camera()).back(), "info\r\n");

    // Removing the callback must not break commands: the next one still succeeds, and only the
    // count of stored replies stays at one.
    ASSERT_TRUE(control_->SetTextCommandCallback(nullptr, nullptr));
    ASSERT_TRUE(control_->SetTextCommand("name\r\n"));
    EXPECT_EQ(replies_.texts.size(), 1u) << "a callback taken away is not called";
}

TEST_F(Text_commands, ALongReplyIsCutAndTerminatedAndTheNextCommandStillWorks)
{
    ASSERT_NE(control_, nullptr);
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(camera(), 9, KX_SIM_LEGACY_FAULT_LONG_REPLY, 0, 1), 1);
    ASSERT_TRUE(control_->SetTextCommand("info\r\n"));
    ASSERT_TRUE(control_->SetTextCommand("name\r\n"));
    ASSERT_EQ(replies_.texts.size(), 2u);
    // 255 characters means the long reply was cut to the reply buffer and terminated, because the
    // string copy stops at that terminator.
    EXPECT_EQ(replies_.texts[0].size(), 255u);
    // rfind with a start position of 0 checks only whether the text begins with this prefix, which
    // shows the second reply holds nothing left over from the cut one.
    EXPECT_EQ(replies_.texts[1].rfind("name \"camera TX1\"", 0), 0u) << replies_.texts[1];
}

TEST_F(Text_commands, ACameraThatNeverRepliesFailsTheCommand)
{
    ASSERT_NE(control_, nullptr);
    Captured_log log;
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(camera(), 9, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 1), 1);
    EXPECT_FALSE(control_->SetTextCommand("info\r\n"));
    EXPECT_TRUE(replies_.texts.empty());
    EXPECT_TRUE(log.has(kx::log_error, "***ERROR***: SetTextCommand() failed to receive data timed out."));
}

TEST_F(Text_commands, RawDatagramsGoStraightThrough)
{
    ASSERT_NE(control_, nullptr);
    const char text[] = "\x09\x00\x06info\r\n";
    // The nine bytes bypass the text command path, and SendData answers with the number of bytes
    // it sent.
    ASSERT_EQ(control_->SendData(text, 9), 9u);
    std::uint8_t header[3] = {};
    ASSERT_EQ(control_->RecvData(header, 3, 1000), 3u);
    EXPECT_EQ(header[0], 9);
    EXPECT_EQ(control_->GetCameraInterfaceType(), 2u);
}

}  // namespace
