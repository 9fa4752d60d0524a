// Reads of the register table: values, buffers, flags, exceptions, time-outs and retries.
#include "tests/legacy_sdk/register_table/table_fixture.h"

#include <cstring>

namespace {

using oru::SyncTable;

class Read : public Table_fixture {};

TEST_F(Read, AValueReplyIsAnsweredAndHeld)
{
    // One request and nothing left pending show the exception datagram was consumed along with the
    // reply.
    answer_each(value_reply(oru::SYNC_TABLE_CMD_GET, 1234) + no_exception());
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::EXPOSURE_TIME, &value));
    EXPECT_EQ(value, 1234u);
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(camera.pending_bytes(), 0u);
}

// Byte 3 of a reply is not the host's to judge: reads and writes go through
// whatever the camera puts there.
TEST_F(Read, RepliesAreTakenWhateverTheirByteThreeHolds)
{
    // Each pass makes one Get and one Set, both answered by the same GET-shaped reply, so three
    // passes send 6 requests.
    for (int byte3 : {int{oru::SYNC_TABLE_CMD_SET}, 0, 0xFF}) {
        Bytes answer = value_reply(oru::SYNC_TABLE_CMD_GET, 4321) + no_exception();
        answer[3] = static_cast<std::uint8_t>(byte3);
        answer_each(answer);
        std::uint32_t value = 0;
        EXPECT_TRUE(table.Get(oru::EXPOSURE_TIME, &value)) << byte3;
        EXPECT_EQ(value, 4321u) << byte3;
        EXPECT_TRUE(table.Set(oru::EXPOSURE_TIME, 99u)) << byte3;
    }
    EXPECT_EQ(requests(), 6u);
}

TEST_F(Read, TheLastEntryTalksToTheCameraAndOnePastItDoesNot)
{
    // Out-of-range indices fail before anything is sent, so the count stays at the one request for
    // DWB_3_3.
    answer_each(reply(oru::SYNC_TABLE_CMD_GET, Bytes(4, 1)) + no_exception());
    std::uint8_t buffer[32] = {};
    EXPECT_TRUE(table.Get(oru::DWB_3_3, buffer));
    EXPECT_EQ(requests(), 1u);
    for (int index : {int{oru::SYNC_TABLE_SELECT_MAX}, -1, 1000})
        EXPECT_FALSE(table.Get(index, buffer)) << index;
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Read, ABufferEntryTakesAtMost32BytesWhateverTheReplyAnnounces)
{
    // 40 bytes cycling through A to Z, more than the 32 a buffer entry takes.
    Bytes serial(40);
    for (std::size_t i = 0; i < serial.size(); ++i)
        serial[i] = static_cast<std::uint8_t>('A' + i % 26);
    answer_each(reply(oru::SYNC_TABLE_CMD_GET, serial) + no_exception());
    std::uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_TRUE(table.Get(oru::SERIAL_NUMBER, out));
    // Only the first 32 announced bytes are copied, and byte 32 of the out buffer keeps its fill.
    EXPECT_EQ(Bytes(out, out + 32), Bytes(serial.begin(), serial.begin() + 32));
    EXPECT_EQ(out[32], 0xEE);
}

TEST_F(Read, ABufferEntryAnnouncingFewerBytesCopiesOnlyThose)
{
    // The reply announces 5 bytes, the NUL included, so model[5] keeps its 'x'.
    answer_each(reply(oru::SYNC_TABLE_CMD_GET, {'Q', '2', '7', 'v', 0}) + no_exception());
    char model[64];
    std::memset(model, 'x', sizeof model);
    ASSERT_TRUE(table.Get(oru::HW_MODEL, model));
    EXPECT_STREQ(model, "Q27v");
    EXPECT_EQ(model[5], 'x');
}

TEST_F(Read, ExceptionsOtherThanBadIndexLeaveTheReadSuccessful)
{
    // Each code gets a fresh table and camera. The fixture's log still captures their lines, which
    // is what the log checks below count.
    for (std::uint8_t code : {17, 18, 19, 21, 22, 99}) {
        Fake_time clock;
        Scripted_camera scripted(clock);
        SyncTable fresh("camera 0", clock);
        fresh.SetCamera(&scripted);
        scripted.on_send = [code](Scripted_camera& c, const Bytes&) {
            c.queue(value_reply(oru::SYNC_TABLE_CMD_GET, 5) + exception(code));
        };
        std::uint32_t value = 0;
        EXPECT_TRUE(fresh.Get(oru::V_SIZE, &value)) << int(code);
        EXPECT_EQ(value, 5u) << int(code);
        EXPECT_EQ(scripted.sent().size(), 1u) << int(code);
        // Exceptions other than BAD INDEX are logged but not recorded: the last exception code
        // stays 0, and one request means no retry.
        EXPECT_EQ(fresh.LastExceptionCode(), 0u) << int(code);
    }
    EXPECT_EQ(log.with_text("UNKNOWN EXCEPTION 99 (0x63)").size(), 1u);
    EXPECT_EQ(log.with_text("WRITE TO READ ONLY EXCEPTION").size(), 1u);
}

TEST_F(Read, ABadIndexExceptionFailsAfterOneAttempt)
{
    // Exception 20 (BAD INDEX) fails at once: no retry, no pause, the out value untouched and the
    // code kept.
    answer_each(value_reply(oru::SYNC_TABLE_CMD_GET, 5) + exception(20));
    std::uint32_t value = 77;
    EXPECT_FALSE(table.Get(oru::V_SIZE, &value));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(table.LastExceptionCode(), 20u);
    EXPECT_TRUE(log.has(kx::log_error, "BAD INDEX EXCEPTION"));
    EXPECT_TRUE(time.pauses().empty());
}

TEST_F(Read, AReadNeverAnsweredIsSentFourTimes100MsApart)
{
    // The camera answers nothing, so every attempt runs to its time-out.
    std::uint32_t before = time.Milliseconds();
    std::uint32_t value = 3;
    EXPECT_FALSE(table.Get(oru::V_SIZE, &value));
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(requests(), 4u);
    // Four attempts have three 100 ms pauses between them.
    EXPECT_EQ(time.pauses(), (std::vector<std::uint32_t>{100, 100, 100}));
    // Each attempt waits out its 5000 ms header stage in 500 ms reads.
    EXPECT_GE(time.Milliseconds() - before, 4u * 5000u);
    // The log text is matched as it is spelled in the log.
    EXPECT_EQ(log.with_text("timout").size(), 4u);
    auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Captured_log::Line& line) {
        return line.text.find("SyncTable::Get(index:V_SIZE) CommandRecv() failed - no retry, exiting with failure") !=
               std::string::npos;
    }));
}

TEST_F(Read, AReadAnsweredOnItsSecondAttemptSucceeds)
{
    int attempt = 0;
    // The first request gets no answer, so one 100 ms pause comes before the answered second
    // attempt.
    camera.on_send = [&attempt](Scripted_camera& c, const Bytes&) {
        if (++attempt == 2)
            c.queue(value_reply(oru::SYNC_TABLE_CMD_GET, 640) + no_exception());
    };
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::H_SIZE, &value));
    EXPECT_EQ(value, 640u);
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(time.pauses(), (std::vector<std::uint32_t>{100}));
}

TEST_F(Read, RepliesArrivingOneByteAtATimeAreAssembled)
{
    // chunk = 1 hands out the queued bytes one at a time, so the reply and its exception datagram
    // must be assembled across many receives.
    camera.chunk = 1;
    answer_each(value_reply(oru::SYNC_TABLE_CMD_GET, 0xCAFEF00D) + exception(17));
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::EXPOSURE_TIME, &value));
    EXPECT_EQ(value, 0xCAFEF00Du);
}

TEST_F(Read, ANullOutStillReadsAndHoldsTheValue)
{
    answer_each(value_reply(oru::SYNC_TABLE_CMD_GET, 9) + no_exception());
    // With a null out, the value is still read and held; the locked Get below answers 9 without a
    // second request.
    EXPECT_TRUE(table.Get(oru::BITS_PER_PIXEL, nullptr));
    table.SetFlags(oru::BITS_PER_PIXEL, oru::SYNC_TABLE_FLAG_LOCKED);
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::BITS_PER_PIXEL, &value));
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Read, HostOnlyAndTargetValueEntriesAnswerWithoutTraffic)
{
    // A host-only Set stores the value without traffic. USE_TARGET_VALUE then answers that target
    // value, also without traffic.
    table.SetFlags(oru::V_ROI_PIXELS, oru::SYNC_TABLE_FLAG_HOST_ONLY);
    EXPECT_TRUE(table.Set(oru::V_ROI_PIXELS, 480u));
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::V_ROI_PIXELS, &value));
    EXPECT_EQ(value, 480u);
    table.SetFlags(oru::V_ROI_PIXELS, oru::SYNC_TABLE_FLAG_USE_TARGET_VALUE);
    value = 0;
    EXPECT_TRUE(table.Get(oru::V_ROI_PIXELS, &value));
    EXPECT_EQ(value, 480u);
    EXPECT_EQ(requests(), 0u);
}

TEST_F(Read, ALockedVerticalBinAlwaysReadsOne)
{
    // The camera's 4 is held, but a locked V_BIN answers 1.
    answer_each(value_reply(oru::SYNC_TABLE_CMD_GET, 4) + no_exception());
    ASSERT_TRUE(table.Get(oru::V_BIN, nullptr));
    table.SetFlags(oru::V_BIN, oru::SYNC_TABLE_FLAG_LOCKED);
    std::uint32_t value = 0;
    EXPECT_TRUE(table.Get(oru::V_BIN, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Read, CachedEntriesAnswerTheHeldValueOnlyWhileTheCameraRuns)
{
    answer_with([](const Bytes& request) {
        // Request byte 6 is the low byte of the index. The reply echoes the request's command
        // byte, so the CAMERA_STATE writes are answered too.
        std::uint32_t reply_value = request[6] == oru::BITS_PER_PIXEL ? 12 : 0;
        return value_reply(request[3], reply_value) + no_exception();
    });
    table.SetFlags(oru::BITS_PER_PIXEL, oru::SYNC_TABLE_FLAG_CACHED_WHILE_RUNNING);
    std::uint32_t value = 0;
    ASSERT_TRUE(table.Get(oru::BITS_PER_PIXEL, &value));
    // Writing 2 to CAMERA_STATE makes IsRunning true; writing 0 makes it false again.
    ASSERT_TRUE(table.Set(oru::CAMERA_STATE, 2u));
    EXPECT_TRUE(table.IsRunning());
    std::size_t sent = requests();
    value = 0;
    EXPECT_TRUE(table.Get(oru::BITS_PER_PIXEL, &value));
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(requests(), sent);
    ASSERT_TRUE(table.Set(oru::CAMERA_STATE, 0u));
    EXPECT_FALSE(table.IsRunning());
    sent = requests();
    EXPECT_TRUE(table.Get(oru::BITS_PER_PIXEL, &value));
    // Once the camera stops, the cached entry goes back to the camera: exactly one more request.
    EXPECT_EQ(requests(), sent + 1);
}

TEST_F(Read, ReadLinesNameTheirFunctionAndTheCamera)
{
    answer_each(value_reply(oru::SYNC_TABLE_CMD_GET, 1) + no_exception());
    table.Get(oru::H_BIN, nullptr);
    // min and max are 0 because no attributes were fetched.
    auto lines = log.with_text("SyncTable::Get(index:H_BIN) is not LOCKED. min:0 max:0 value:1\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].function_name, "SyncTable::Get");
    EXPECT_EQ(lines[0].module_id, "SyncTable");
    EXPECT_EQ(lines[0].group_id, "camera 0");
    EXPECT_EQ(lines[0].file_name, "sync_table.cpp");
    EXPECT_EQ(log.with_text("-----------------------EXIT------------------------\n\n\n\n").size(), 1u);
}

}  // namespace
