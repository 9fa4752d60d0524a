// The bytes of every request, against tables written out by hand.
#include "tests/legacy_sdk/register_table/table_fixture.h"

namespace {

using oru::SyncTable;

// One operation run on a fresh table, paired with the exact first datagram it must send.
struct Request_case {
    const char* name;
    std::function<void(SyncTable&)> call;
    Bytes expected;
};

class RequestBytes : public Table_fixture {};

// Layout: id 0, payload length in bytes 1 and 2, command in byte 3, data length in bytes 4 and 5
// (high byte first), the index in 6 to 9 and any data after, little-endian. Example: a write of 2
// has data length 8 (index plus value) and payload 11 (0x0B).
TEST_F(RequestBytes, EachOperationSendsItsDatagram)
{
    std::uint8_t serial[32];
    const std::uint8_t pair[8] = {0x0D, 0, 0, 0, 0x07, 0, 0, 0};
    const Request_case cases[] = {
        {"read value", [](SyncTable& t) { std::uint32_t v; t.Get(oru::EXPOSURE_TIME, &v); },
         {0x00, 0x00, 0x07, 0x4D, 0x00, 0x04, 0x09, 0x00, 0x00, 0x00}},
        {"read last entry", [](SyncTable& t) { std::uint8_t b[32]; t.Get(oru::DWB_3_3, b); },
         {0x00, 0x00, 0x07, 0x4D, 0x00, 0x04, 0x58, 0x00, 0x00, 0x00}},
        {"read buffer", [&serial](SyncTable& t) { t.Get(oru::SERIAL_NUMBER, serial); },
         {0x00, 0x00, 0x07, 0x4D, 0x00, 0x04, 0x04, 0x00, 0x00, 0x00}},
        {"read attributes", [](SyncTable& t) { oru::SyncTableAttribute a; t.GetAttribute(oru::V_BIN, &a); },
         {0x00, 0x00, 0x07, 0x51, 0x00, 0x04, 0x10, 0x00, 0x00, 0x00}},
        {"write value", [](SyncTable& t) { t.Set(oru::CAMERA_STATE, 2u); },
         {0x00, 0x00, 0x0B, 0x4E, 0x00, 0x08, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}},
        {"write large value", [](SyncTable& t) { t.Set(oru::EXPOSURE_TIME, 0x12345678u); },
         {0x00, 0x00, 0x0B, 0x4E, 0x00, 0x08, 0x09, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}},
        {"write bytes", [&pair](SyncTable& t) { t.Set(oru::HOST_PORT_PROTOCOL, pair, 8); },
         {0x00, 0x00, 0x0F, 0x4E, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x0D, 0, 0, 0, 0x07, 0, 0, 0}},
    };
    // The camera never answers, and only the first datagram sent is compared.
    for (const Request_case& request : cases) {
        Fake_time clock;
        Scripted_camera scripted(clock);
        SyncTable fresh("camera 0", clock);
        fresh.SetCamera(&scripted);
        request.call(fresh);
        ASSERT_FALSE(scripted.sent().empty()) << request.name;
        EXPECT_EQ(scripted.sent().front(), request.expected) << request.name;
    }
}

TEST(RegisterRequest, AByteWriteFillsAtMost256Bytes)
{
    Bytes data(247, 0xA5);
    // 246 data bytes give data length 250 (0xFA), payload 253 (0xFD) and 3 + 253 = 256 bytes in
    // all. 247 would make 257, so the size comes back 0.
    oru::Register_request largest = oru::register_write_request(3, data.data(), 246);
    ASSERT_EQ(largest.size, 256u);
    EXPECT_EQ((Bytes{largest.bytes[0], largest.bytes[1], largest.bytes[2], largest.bytes[3], largest.bytes[4],
                     largest.bytes[5]}),
              (Bytes{0x00, 0x00, 0xFD, 0x4E, 0x00, 0xFA}));
    EXPECT_EQ(largest.bytes[255], 0xA5);
    EXPECT_EQ(oru::register_write_request(3, data.data(), 247).size, 0u);
}

TEST_F(RequestBytes, AByteWriteTooLargeForADatagramIsRefusedUnsent)
{
    Bytes data(300, 1);
    // Both writes are refused before sending: 247 bytes overflow a datagram, and a null source
    // carries nothing.
    EXPECT_FALSE(table.Set(oru::HOST_PORT_PROTOCOL, data.data(), 247));
    EXPECT_FALSE(table.Set(oru::HOST_PORT_PROTOCOL, nullptr, 4));
    EXPECT_EQ(requests(), 0u);
}

TEST_F(RequestBytes, AShortByteWriteReadsOnlyItsOwnBytes)
{
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + no_exception());
    const std::uint8_t two[2] = {0x34, 0x12};
    EXPECT_TRUE(table.Set(oru::HOST_PORT_PROTOCOL, two, 2));
    ASSERT_EQ(requests(), 1u);
    // Two data bytes give data length 6 and payload 9.
    EXPECT_EQ(camera.sent()[0], (Bytes{0x00, 0x00, 0x09, 0x4E, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x34, 0x12}));
    std::uint32_t target = 0;
    table.GetTargetValue(oru::HOST_PORT_PROTOCOL, &target);
    // Only the two written bytes make up the target, little-endian: 0x34, 0x12 gives 0x1234.
    EXPECT_EQ(target, 0x1234u);
}

TEST_F(RequestBytes, ASendTheCameraTakesOnlyInPartFailsWithoutWaitingForAReply)
{
    // The camera takes 5 of the 10 request bytes. Each call then fails after one send, with no
    // retry and no wait for a reply.
    camera.accept = 5;
    std::uint32_t value = 0;
    EXPECT_FALSE(table.Get(oru::EXPOSURE_TIME, &value));
    EXPECT_FALSE(table.Set(oru::EXPOSURE_TIME, 7u));
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(log.with_text("***ERROR***:command:SYNC_TABLE_CMD_GET index:EXPOSURE_TIME value:0) - "
                            "m_Camera->SendData(len:10) failed")
                  .size(),
              1u);
}

}  // namespace
