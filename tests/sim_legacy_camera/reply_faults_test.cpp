/*
 * Checks the reply faults the simulated camera can be told to inject. ReplyFaults starts the
 * camera in SetUp, and inject arms a fault for datagrams of one id with a value and a number of
 * times. wire sends a request and collects everything that comes back before a 100 ms gap, so a
 * faulted reply is compared byte for byte, its exception datagram included. Several armed faults
 * are used up in the order they were armed.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "legacy_link.h"
#include "sim/legacy_camera/register_index.h"

namespace {

using namespace legacy_test;
namespace reg = sim::legacy::reg;

class ReplyFaults : public Camera_test {
protected:
    // Each test gets a plugged, linked camera with default settings; the inherited TearDown
    // releases it.
    void SetUp() override { start(); }

    // datagram_id is 0 for register datagrams, 9 for text, and -1 in the ordering test below.
    // value carries a code such as an exception number or a delay in ms. times is how many
    // datagrams the fault spoils.
    void inject(int datagram_id, int fault, int value = 0, int times = 1) {
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(camera, datagram_id, fault, value, times), 1);
    }
    // Every byte that comes back for a request within a short wait.
    Bytes wire(const Bytes& request) {
        send(request);
        // 70 000 is more than any datagram can hold with a 16-bit length (3 + 65 535), so reading
        // stops at the first 100 ms without a byte rather than at a count.
        return receive(link, 70000, 100);
    }
};

// GET H_SIZE (640) as the camera answers it whole.
const Bytes whole_reply = {0x00, 0x00, 0x07, 77, 0x00, 0x04, 0x80, 0x02, 0x00, 0x00};
// An exception datagram with id 0 and an empty payload, which stands for no exception.
const Bytes no_exception = {0x00, 0x00, 0x00};

struct Wire_case {
    const char* what;
    int fault, value;
    Bytes bytes;
};

TEST_F(ReplyFaults, RegisterReplyBytesOfEachFault) {
    // The long reply declares 255 datagram bytes and 252 data bytes: 640 followed by zero padding.
    Bytes long_reply = {0x00, 0x00, 0xFF, 77, 0x00, 0xFC, 0x80, 0x02, 0x00, 0x00};
    long_reply.resize(3 + 255, 0);
    // Oversize is the whole reply with its datagram length raised to 256, one past the long reply,
    // padded with zeros, while the inner length still says 4.
    Bytes oversize = whole_reply;
    oversize[1] = 0x01, oversize[2] = 0x00;
    oversize.resize(3 + 256, 0);
    const Wire_case cases[] = {
        {"no reply", KX_SIM_LEGACY_FAULT_NO_REPLY, 0, {}},
        {"exception 17", KX_SIM_LEGACY_FAULT_EXCEPTION, 17, concat(whole_reply, {0x00, 0x00, 0x03, 77, 0x00, 17})},
        {"exception 22", KX_SIM_LEGACY_FAULT_EXCEPTION, 22, concat(whole_reply, {0x00, 0x00, 0x03, 77, 0x00, 22})},
        {"short reply", KX_SIM_LEGACY_FAULT_SHORT_REPLY, 0, concat({0x00, 0x00, 0x05, 77, 0x00, 0x02, 0x80, 0x02}, no_exception)},
        {"long reply", KX_SIM_LEGACY_FAULT_LONG_REPLY, 0, concat(long_reply, no_exception)},
        {"wrong echo", KX_SIM_LEGACY_FAULT_WRONG_ECHO, 0,
         concat({0x00, 0x00, 0x07, 77 ^ 0x40, 0x00, 0x04, 0x80, 0x02, 0x00, 0x00}, no_exception)},
        {"truncated", KX_SIM_LEGACY_FAULT_TRUNCATED, 0, {0x00, 0x00, 0x07, 77, 0x00, 0x04}},
        {"oversize", KX_SIM_LEGACY_FAULT_OVERSIZE, 0, concat(oversize, no_exception)},
        {"data length", KX_SIM_LEGACY_FAULT_DATA_LENGTH, 0,
         concat({0x00, 0x00, 0x07, 77, 0xFF, 0xFF, 0x80, 0x02, 0x00, 0x00}, no_exception)},
    };
    // After each fault the next read comes back whole, showing that a fault armed for one datagram
    // is spent.
    for (const auto& c : cases) {
        inject(0, c.fault, c.value);
        EXPECT_EQ(wire(get_request(reg::H_SIZE)), c.bytes) << c.what;
        EXPECT_EQ(wire(get_request(reg::H_SIZE)), concat(whole_reply, no_exception)) << "after " << c.what;
    }
}

TEST_F(ReplyFaults, TextReplyBytesOfEachFault) {
    // The long text declares 4095 bytes, 0x0FFF: arm padded with spaces, then CR LF NUL. The
    // oversize text declares 4096 bytes, 0x1000, with arm CR LF NUL first and spaces after.
    Bytes long_text = {0x09, 0x0F, 0xFF, 'a', 'r', 'm'};
    long_text.resize(3 + 4092, ' ');
    long_text.insert(long_text.end(), {'\r', '\n', 0});
    Bytes oversize = {0x09, 0x10, 0x00, 'a', 'r', 'm', '\r', '\n', 0};
    oversize.resize(3 + 4096, ' ');
    // Text replies send no exception datagram, so the exception fault leaves arm CR LF NUL as it
    // was. Wrong echo shows up in the id byte, which turns 9 into 0.
    const Wire_case cases[] = {
        {"no reply", KX_SIM_LEGACY_FAULT_NO_REPLY, 0, {}},
        {"exception (none in text)", KX_SIM_LEGACY_FAULT_EXCEPTION, 20, {0x09, 0x00, 0x06, 'a', 'r', 'm', '\r', '\n', 0}},
        {"short reply", KX_SIM_LEGACY_FAULT_SHORT_REPLY, 0, {0x09, 0x00, 0x02, 'a', 'r'}},
        {"long reply", KX_SIM_LEGACY_FAULT_LONG_REPLY, 0, long_text},
        {"wrong echo", KX_SIM_LEGACY_FAULT_WRONG_ECHO, 0, {0x00, 0x00, 0x06, 'a', 'r', 'm', '\r', '\n', 0}},
        {"truncated", KX_SIM_LEGACY_FAULT_TRUNCATED, 0, {0x09, 0x00, 0x06, 'a', 'r', 'm'}},
        {"oversize", KX_SIM_LEGACY_FAULT_OVERSIZE, 0, oversize},
        {"data length", KX_SIM_LEGACY_FAULT_DATA_LENGTH, 0, {0x09, 0xFF, 0xFF, 'a', 'r', 'm', '\r', '\n', 0}},
    };
    for (const auto& c : cases) {
        inject(9, c.fault, c.value);
        EXPECT_EQ(wire(text_request("arm")), c.bytes) << c.what;
    }
}

// A fault armed for id 9 lets the register reply pass untouched and waits to swallow the text
// reply.
TEST_F(ReplyFaults, FaultWaitsForADatagramOfItsId) {
    inject(9, KX_SIM_LEGACY_FAULT_NO_REPLY);
    EXPECT_EQ(wire(get_request(reg::H_SIZE)), concat(whole_reply, no_exception));
    EXPECT_EQ(wire(text_request("arm")), Bytes{});
}

// Faults armed with id -1 apply to register replies here in the order armed: two lost replies,
// then exception 19, then a clean reply.
TEST_F(ReplyFaults, FaultLastsItsNumberOfDatagramsInOrder) {
    inject(-1, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 2);
    inject(-1, KX_SIM_LEGACY_FAULT_EXCEPTION, 19, 1);
    EXPECT_EQ(wire(get_request(reg::H_SIZE)), Bytes{});
    EXPECT_EQ(wire(get_request(reg::H_SIZE)), Bytes{});
    EXPECT_EQ(wire(get_request(reg::H_SIZE)), concat(whole_reply, {0x00, 0x00, 0x03, 77, 0x00, 19}));
    EXPECT_EQ(wire(get_request(reg::H_SIZE)), concat(whole_reply, no_exception));
}

// The reply is lost, but the write still lands, so the gain reads 99.
TEST_F(ReplyFaults, RequestWithoutReplyIsStillCarriedOut) {
    inject(0, KX_SIM_LEGACY_FAULT_NO_REPLY);
    EXPECT_EQ(wire(set_request(reg::VGA_GAIN, 99)), Bytes{});
    EXPECT_EQ(camera_register(reg::VGA_GAIN), 99u);
}

TEST_F(ReplyFaults, DelayedReplyComesAfterItsDelay) {
    inject(0, KX_SIM_LEGACY_FAULT_DELAY, 300);
    const auto sent = std::chrono::steady_clock::now();
    send(get_request(reg::H_SIZE));
    // The 10 s wait allows for the 300 ms delay, and the elapsed time must still reach 300 ms.
    const auto reply = receive_register_reply(link, 10000);  // the delay, and room for a loaded machine
    ASSERT_TRUE(reply);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(300));
    EXPECT_EQ(u32_at(reply->data, 0), 640u);
}

TEST_F(ReplyFaults, ALateReplyComesWithTheNextRequestAheadOfItsReply) {
    inject(0, KX_SIM_LEGACY_FAULT_LATE, 0);
    send(get_request(reg::H_SIZE));
    std::uint8_t byte = 0;
    // Nothing arrives within 50 ms. The held H_SIZE reply (640) then comes out ahead of the V_SIZE
    // reply (480).
    EXPECT_EQ(kx_sim_legacy_link_receive(link, &byte, 1, 50), 0u);
    send(get_request(reg::V_SIZE));
    const auto late = receive_register_reply(link);
    ASSERT_TRUE(late);
    EXPECT_EQ(u32_at(late->data, 0), 640u);
    const auto own = receive_register_reply(link);
    ASSERT_TRUE(own);
    EXPECT_EQ(u32_at(own->data, 0), 480u);
}

TEST_F(ReplyFaults, UnknownFaultsAndIdsAreRefused) {
    // Fault values 0 and 11, datagram id 3 and a count of 0 are each refused with 0.
    EXPECT_EQ(kx_sim_legacy_camera_inject_fault(camera, 0, 0, 0, 1), 0);
    EXPECT_EQ(kx_sim_legacy_camera_inject_fault(camera, 0, 11, 0, 1), 0);
    EXPECT_EQ(kx_sim_legacy_camera_inject_fault(camera, 3, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 1), 0);
    EXPECT_EQ(kx_sim_legacy_camera_inject_fault(camera, 0, KX_SIM_LEGACY_FAULT_NO_REPLY, 0, 0), 0);
}

}  // namespace
