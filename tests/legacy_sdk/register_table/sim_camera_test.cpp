// The register table against the simulated legacy camera: reads, writes,
// attributes, the camera's exceptions, time-outs with retries and damaged replies.
#include "register_table/sync_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/legacy_sdk/support/link_camera.h"
#include "text_protocol/text_protocol.h"

namespace {

using Strings = std::vector<std::string>;

class Sim_table : public ::testing::Test {
protected:
    // Defaults to the simulated camera's USB configuration; the table talks to it through the link
    // adapter.
    explicit Sim_table(kx_sim_legacy_camera_config config = Simulated_camera::usb_config()) : sim(config)
    {
        table.SetCamera(&interface);
    }

    void inject(int fault, int value, int times)
    {
        // The 0 aims the fault at register datagrams (9 aims at text ones elsewhere); `times` is
        // how many exchanges it hits.
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim.camera(), 0, fault, value, times), 1);
    }

    Simulated_camera sim;
    Fake_time time;
    // Waits go through the fake clock, so time-outs and pauses cost no real time.
    Link_camera interface{sim.link(), &time};
    oru::SyncTable table{"camera 0", time};
};

TEST_F(Sim_table, ValuesAndTextsReadAsTheCameraHoldsThem)
{
    std::uint32_t width = 0, height = 0, bits = 0;
    ASSERT_TRUE(table.Get(oru::H_SIZE, &width));
    ASSERT_TRUE(table.Get(oru::V_SIZE, &height));
    ASSERT_TRUE(table.Get(oru::BITS_PER_PIXEL, &bits));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    EXPECT_EQ(bits, 14u);
    char model[64] = {}, serial[64] = {};
    ASSERT_TRUE(table.Get(oru::HW_MODEL, model));
    ASSERT_TRUE(table.Get(oru::SERIAL_NUMBER, serial));
    EXPECT_STREQ(model, "M613");
    EXPECT_STREQ(serial, "LC0001");
    // The simulator logs each request as text: GET and the index, here H_SIZE 13, V_SIZE 14,
    // BITS_PER_PIXEL 40, HW_MODEL 3 and SERIAL_NUMBER 4.
    EXPECT_EQ(sim.requests(), (Strings{"GET 13", "GET 14", "GET 40", "GET 3", "GET 4"}));
}

TEST_F(Sim_table, AWriteReachesTheCameraAndReadsBack)
{
    ASSERT_TRUE(table.Set(oru::EXPOSURE_TIME, 25000u));
    EXPECT_EQ(sim.camera_register(oru::EXPOSURE_TIME), 25000u);
    std::uint32_t value = 0;
    ASSERT_TRUE(table.Get(oru::EXPOSURE_TIME, &value));
    EXPECT_EQ(value, 25000u);
    EXPECT_EQ(sim.requests(), (Strings{"SET 9 25000", "GET 9"}));
}

TEST_F(Sim_table, AByteWriteReachesTheCamera)
{
    const char name[] = "ABCDEFG";
    // sizeof name counts the NUL, so 8 bytes are sent.
    EXPECT_TRUE(table.Set(oru::CAMERA_NAME, name, sizeof name));
    EXPECT_EQ(sim.requests(), (Strings{"SET 5 bytes 8"}));
    // The register's first four bytes, read little-endian: 'A' 0x41 to 'D' 0x44 give 0x44434241.
    EXPECT_EQ(sim.camera_register(oru::CAMERA_NAME), 0x44434241u);
}

// A register the camera keeps constant refuses a byte write, which fails.
TEST_F(Sim_table, AByteWriteToAConstantFails)
{
    const std::uint32_t pair[2] = {13, 7};
    EXPECT_FALSE(table.Set(oru::HOST_PORT_PROTOCOL, pair, sizeof pair));
    EXPECT_EQ(sim.requests(), (Strings{"SET 0 bytes 8"}));
    // The constant keeps its value of 1 despite the write.
    EXPECT_EQ(sim.camera_register(oru::HOST_PORT_PROTOCOL), 1u);
}

TEST_F(Sim_table, AttributesComeFromTheCameraOnce)
{
    oru::SyncTableAttribute attribute;
    ASSERT_TRUE(table.GetAttribute(oru::H_ROI_PIXELS, &attribute));
    EXPECT_STREQ(attribute.name, "H_ROI_PIXELS");
    EXPECT_EQ(attribute.max, 640);
    ASSERT_TRUE(table.GetAttribute(oru::H_ROI_PIXELS, &attribute));
    // The second GetAttribute is answered from the held copy: only one ATTR request.
    EXPECT_EQ(sim.requests(), (Strings{"ATTR 18"}));
}

TEST_F(Sim_table, AWriteToTheReadOnlyTemperatureIsRefusedAndKeepsTheHeldValue)
{
    std::uint32_t before = 0;
    ASSERT_TRUE(table.Get(oru::SENSOR_TEMP, &before));
    EXPECT_FALSE(table.Set(oru::SENSOR_TEMP, before + 5));
    // Write tells a refusal apart from other failures.
    EXPECT_EQ(table.Write(oru::SENSOR_TEMP, before + 5), oru::SyncTable::Write_result::refused);
    EXPECT_EQ(sim.camera_register(oru::SENSOR_TEMP), before);
    table.SetFlags(oru::SENSOR_TEMP, oru::SYNC_TABLE_FLAG_LOCKED);
    std::uint32_t held = 0;
    // Locked, Get shows the held value still equals the value read before the write.
    table.Get(oru::SENSOR_TEMP, &held);
    EXPECT_EQ(held, before);
}

TEST_F(Sim_table, AColourRegisterOfAMonochromeCameraIsABadIndexReadOnce)
{
    char type[64] = {};
    // CFA_TYPE (77) gets a BAD INDEX from a monochrome camera, so one request and no retry.
    EXPECT_FALSE(table.Get(oru::CFA_TYPE, type));
    EXPECT_EQ(table.LastExceptionCode(), 20u);
    EXPECT_EQ(sim.requests(), (Strings{"GET 77"}));
}

TEST_F(Sim_table, AnInjectedBadIndexFailsAndEveryOtherExceptionPasses)
{
    for (int code : {17, 18, 19, 20, 21, 22}) {
        inject(KX_SIM_LEGACY_FAULT_EXCEPTION, code, 1);
        std::uint32_t value = 0;
        // Only code 20 fails, leaving the value 0. Six requests for six reads show no exception
        // led to a retry.
        EXPECT_EQ(table.Get(oru::V_SIZE, &value), code != 20) << code;
        EXPECT_EQ(value, code == 20 ? 0u : 480u) << code;
    }
    EXPECT_EQ(sim.requests().size(), 6u);
}

TEST_F(Sim_table, AReplyThatNeverComesIsAskedFourTimes)
{
    // All four attempts go unanswered, with three pauses between them.
    inject(KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 4);
    std::uint32_t value = 0;
    EXPECT_FALSE(table.Get(oru::V_SIZE, &value));
    EXPECT_EQ(sim.requests(), (Strings{"GET 14", "GET 14", "GET 14", "GET 14"}));
    EXPECT_EQ(time.pauses(), (std::vector<std::uint32_t>{100, 100, 100}));
}

TEST_F(Sim_table, AMissedReplyIsMadeUpByTheNextAttempt)
{
    // Three lost replies use three attempts, and the fourth and last attempt reads 480.
    inject(KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 3);
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::V_SIZE, &value));
    EXPECT_EQ(value, 480u);
    EXPECT_EQ(sim.requests().size(), 4u);
}

TEST_F(Sim_table, AnUnansweredWriteIsSentOnce)
{
    inject(KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 1);
    // A write gets one request only.
    EXPECT_FALSE(table.Set(oru::EXPOSURE_TIME, 100u));
    EXPECT_EQ(sim.requests(), (Strings{"SET 9 100"}));
}

TEST_F(Sim_table, DamagedRepliesFailTheirAttemptAndTheRetryReadsTheValue)
{
    // Attempts per read: a damaged reply costs one more; a reply naming another
    // command in byte 3 is not damaged. (A reply the link cannot place also
    // costs a text command that settles the link.)
    struct Damage {
        int fault;
        const char* name;
        // GET requests per read; the settling text commands are not counted.
        std::size_t attempts;
    };
    const Damage faults[] = {
        {KX_SIM_LEGACY_FAULT_SHORT_REPLY, "short", 2},
        {KX_SIM_LEGACY_FAULT_LONG_REPLY, "long", 2},
        {KX_SIM_LEGACY_FAULT_WRONG_ECHO, "wrong echo", 1},
        {KX_SIM_LEGACY_FAULT_DATA_LENGTH, "data length", 2},
    };
    for (const Damage& damage : faults) {
        const std::size_t before = sim.requests().size();
        inject(damage.fault, 0, 1);
        std::uint32_t value = 0;
        EXPECT_TRUE(table.Get(oru::H_SIZE, &value)) << damage.name;
        EXPECT_EQ(value, 640u) << damage.name;
        const Strings requests = sim.requests();
        // Only requests made after this read's fault are counted.
        const auto reads = std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                         [](const std::string& request) { return request.rfind("GET ", 0) == 0; });
        EXPECT_EQ(static_cast<std::size_t>(reads), damage.attempts) << damage.name;
    }
}

TEST_F(Sim_table, RepliesCutOrTooLongForADatagramFailTheRead)
{
    for (int fault : {KX_SIM_LEGACY_FAULT_TRUNCATED, KX_SIM_LEGACY_FAULT_OVERSIZE}) {
        // Injected four times, so the fault hits each of the read's four attempts.
        inject(fault, 0, 4);
        std::uint32_t value = 7;
        EXPECT_FALSE(table.Get(oru::H_SIZE, &value)) << fault;
        EXPECT_EQ(value, 7u) << fault;
    }
}

// A reply that came late (behind the next request) or too long for a datagram
// leaves bytes on the link; after it every read still answers its own register.
TEST_F(Sim_table, AfterALateOrOversizedReplyEachReadAnswersItsOwnRegister)
{
    struct Register_case {
        int index;
        std::uint32_t value;
    };
    // Registers alternate, so a leftover reply read in the wrong place would show up as a wrong
    // value.
    const Register_case reads[] = {
        {oru::V_SIZE, 480}, {oru::BITS_PER_PIXEL, 14}, {oru::H_SIZE, 640}, {oru::V_SIZE, 480}, {oru::H_SIZE, 640},
    };
    for (int fault : {KX_SIM_LEGACY_FAULT_LATE, KX_SIM_LEGACY_FAULT_OVERSIZE}) {
        SCOPED_TRACE(fault);
        inject(fault, 0, 1);
        // A write is not retried: its exchange fails.
        EXPECT_FALSE(table.Set(oru::EXPOSURE_TIME, 1234u));
        for (const Register_case& read : reads) {
            std::uint32_t value = 0;
            EXPECT_TRUE(table.Get(read.index, &value)) << read.index;
            EXPECT_EQ(value, read.value) << read.index;
        }
    }
}

// The register table and the text protocol of one camera share its link: a
// late or oversized reply that one of them failed on is no reply to the other,
// whose next exchanges each get their own reply or fail, once at most.
TEST_F(Sim_table, AfterALateOrOversizedReplyTheOtherProtocolGetsItsOwnReply)
{
    oru::Link_state link;
    oru::TextProtocol text{"camera 0", time};
    text.SetCamera(&interface);
    text.ShareLink(link);
    table.ShareLink(link);

    // Reset for each fault case; more than one text failure after a fault fails the case.
    int text_failures = 0;
    auto ask_name = [&] {
        char reply[256];
        // Send must succeed. Only a failed Recv is counted, and any reply received must name the
        // simulated camera.
        ASSERT_TRUE(text.Send("name\r\n"));
        if (!text.Recv(reply, sizeof reply)) {
            ++text_failures;
            return;
        }
        EXPECT_NE(std::string(reply).find("\"simulated legacy camera\""), std::string::npos) << reply;
    };
    auto read_width = [&] {
        std::uint32_t value = 0;
        EXPECT_TRUE(table.Get(oru::H_SIZE, &value));
        EXPECT_EQ(value, 640u);
    };
    struct Fault_case {
        int datagram_id;
        int fault;
    };
    // Datagram id 0 puts the fault on register replies, 9 on text replies.
    const Fault_case faults[] = {
        {0, KX_SIM_LEGACY_FAULT_LATE}, {0, KX_SIM_LEGACY_FAULT_OVERSIZE},
        {9, KX_SIM_LEGACY_FAULT_LATE}, {9, KX_SIM_LEGACY_FAULT_OVERSIZE},
    };
    for (const Fault_case& f : faults) {
        SCOPED_TRACE(testing::Message() << "datagram " << f.datagram_id << " fault " << f.fault);
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim.camera(), f.datagram_id, f.fault, 0, 1), 1);
        // Each round starts with the protocol that did not take the fault.
        const bool register_failed = f.datagram_id == 0;
        if (register_failed) {
            EXPECT_FALSE(table.Set(oru::EXPOSURE_TIME, 1234u));
        } else {
            char reply[256];
            ASSERT_TRUE(text.Send("info\r\n"));
            EXPECT_FALSE(text.Recv(reply, sizeof reply));
        }
        text_failures = 0;
        for (int round = 0; round < 3; ++round) {
            if (register_failed) {
                ask_name();
                read_width();
            } else {
                read_width();
                ask_name();
            }
        }
        EXPECT_LE(text_failures, 1);
    }
}

// After a lost register reply, the next read first settles the link with a
// text command. When that command's reply is lost too the link asks again;
// when no text reply comes at all it gives up after three tries and fails the
// read unsent, and answers again once text replies come back.
TEST_F(Sim_table, ASettlingCommandWhoseReplyIsLostIsAskedAgainWithinABound)
{
    struct Settle_case {
        int lost_text_replies;
        bool read_answers;
        // Includes the settling text commands, as the simulator logs them.
        Strings requests;  // after the read that lost its reply
    };
    const Settle_case cases[] = {
        {1, true, {"info\r\n", "info\r\n", "GET 14"}},
        {3, false, {"info\r\n", "info\r\n", "info\r\n"}},
    };
    for (const Settle_case& c : cases) {
        SCOPED_TRACE(c.lost_text_replies);
        // The lost reply makes the first read retry; it still succeeds, but leaves the link to be
        // settled on the next read.
        inject(KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 1);
        std::uint32_t width = 0;
        ASSERT_TRUE(table.Get(oru::H_SIZE, &width));
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim.camera(), 9, KX_SIM_LEGACY_FAULT_NO_REPLY, 0,
                                                    c.lost_text_replies),
                  1);
        const std::size_t before = sim.requests().size();
        std::uint32_t height = 0;
        EXPECT_EQ(table.Get(oru::V_SIZE, &height), c.read_answers);
        EXPECT_EQ(height, c.read_answers ? 480u : 0u);
        const Strings requests = sim.requests();
        EXPECT_EQ(Strings(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end()), c.requests);
        // Once text replies come back, the same read succeeds.
        EXPECT_TRUE(table.Get(oru::V_SIZE, &height));
        EXPECT_EQ(height, 480u);
    }
}

TEST_F(Sim_table, ATextEntryLongerThanItsBufferIsCut)
{
    // A long reply to a buffer read succeeds, cut at 32 bytes: byte 32 keeps its fill.
    inject(KX_SIM_LEGACY_FAULT_LONG_REPLY, 0, 1);
    std::uint8_t serial[40];
    std::memset(serial, 0xEE, sizeof serial);
    EXPECT_TRUE(table.Get(oru::SERIAL_NUMBER, serial));
    EXPECT_EQ(serial[32], 0xEE);
}

TEST_F(Sim_table, AnUnpluggedCameraTakesNoRequest)
{
    ASSERT_EQ(kx_sim_legacy_camera_unplug(sim.camera()), 1);
    EXPECT_FALSE(table.Get(oru::H_SIZE, nullptr));
    EXPECT_FALSE(table.Set(oru::EXPOSURE_TIME, 1u));
    // No pauses show that neither call retried.
    EXPECT_TRUE(time.pauses().empty());
}

TEST(Sim_table_real_time, AReplyLateByMoreThanOneReadArrivesWithinItsStage)
{
    Simulated_camera sim(Simulated_camera::usb_config());
    Link_camera interface(sim.link(), nullptr);
    // No clock is passed, so waits use real time.
    oru::SyncTable table("camera 0");
    table.SetCamera(&interface);
    // A 700 ms delay outlasts one 500 ms read but stays within the 5000 ms header stage, so one
    // request is enough.
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim.camera(), 0, KX_SIM_LEGACY_FAULT_DELAY, 700, 1), 1);
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::H_SIZE, &value));
    EXPECT_EQ(value, 640u);
    EXPECT_EQ(sim.requests().size(), 1u);
}

}  // namespace
