// Writes of the register table: values, byte data, locked and host-only entries.
#include <optional>

#include "tests/legacy_sdk/register_table/table_fixture.h"

namespace {

// Adds readers for the two values these tests compare: the camera's value as the table holds it,
// and the target value the table reports.
class Write : public Table_fixture {
protected:
    // The camera's value as the table holds it; none when not known.
    std::optional<std::uint32_t> held(int index) { return table.HeldValue(index); }
    // Turns GetTargetValue's out-parameter form into an optional, so a false return becomes
    // std::nullopt and EXPECT_EQ can compare it with std::nullopt directly.
    std::optional<std::uint32_t> target(int index)
    {
        std::uint32_t value = 0;
        if (!table.GetTargetValue(index, &value)) return std::nullopt;
        return value;
    }
};

TEST_F(Write, AnAnsweredWriteBecomesTheHeldValue)
{
    // The reply frame carries a four-byte zero value followed by a no-exception trailer. One
    // request is sent, and both the held and the target value become 2500.
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, le32(0)) + no_exception());
    EXPECT_TRUE(table.Set(oru::EXPOSURE_TIME, 2500u));
    EXPECT_EQ(held(oru::EXPOSURE_TIME), 2500u);
    EXPECT_EQ(target(oru::EXPOSURE_TIME), 2500u);
    EXPECT_EQ(requests(), 1u);
}

// What the camera answers a write of 50 over 40 decides what the entry then
// holds: the value written when taken, the one read back when the camera
// changed it (nothing known when that read finds no reply), 40 when refused,
// and nothing known when the answer does not say whether the write took (nor
// when none came).
TEST_F(Write, TheCamerasAnswerDecidesWhatTheEntryHolds)
{
    using Result = oru::SyncTable::Write_result;
    // The read-back after a change reports this value. It differs from both 40 and 50, so the
    // expectation shows which value the entry took.
    constexpr std::uint32_t kept_by_camera = 30;
    struct Exception_case {
        std::uint8_t code;
        const char* text;
        Result result;
        std::optional<std::uint32_t> holds;
        // When true, the read-back request gets no bytes at all, so after the change nothing about
        // the value is known.
        bool read_back_lost = false;
    };
    const Exception_case cases[] = {
        {19, "WRITE TO CONST EXCEPTION", Result::refused, 40},
        {21, "WRITE TO READ ONLY EXCEPTION", Result::refused, 40},
        {17, "CHANGE EXCEPTION", Result::written, kept_by_camera},
        {17, "CHANGE EXCEPTION", Result::written, std::nullopt, true},
        {22, "REQUIRES CALC EXCEPTION", Result::written, 50},
        {18, "INCOMPLETE DATA EXCEPTION", Result::failed, std::nullopt},
        {99, "UNKNOWN EXCEPTION 99 (0x63)", Result::failed, std::nullopt},
    };
    // Each case first writes 40 successfully, so every write of 50 starts from the same known
    // value.
    for (const Exception_case& c : cases) {
        answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + no_exception());
        ASSERT_EQ(table.Write(oru::SENSOR_TEMP, 40u), Result::written);
        // SET requests (command byte at offset 3, as reply() frames it) get the case's exception.
        // Any other register request, here the read-back GET, gets kept_by_camera or nothing.
        answer_with([&c](const Bytes& request) {
            if (request[3] == oru::SYNC_TABLE_CMD_SET) return reply(oru::SYNC_TABLE_CMD_SET, {}) + exception(c.code);
            return c.read_back_lost ? Bytes{} : value_reply(oru::SYNC_TABLE_CMD_GET, kept_by_camera) + no_exception();
        });
        // Counts the lines that already carry this text, because the texts repeat across cases
        // (code 17 appears twice). Only the lines logged by this case's calls are then counted.
        const std::size_t logged = log.with_text(c.text).size();
        const std::size_t before = requests();
        EXPECT_EQ(table.Write(oru::SENSOR_TEMP, 50u), c.result) << c.text;
        EXPECT_EQ(held(oru::SENSOR_TEMP), c.holds) << c.text;
        EXPECT_EQ(target(oru::SENSOR_TEMP), c.holds) << c.text;
        // Only a change is read back.
        if (!c.read_back_lost) {
            // Code 17 costs the SET plus one GET. Every other code costs the SET alone.
            EXPECT_EQ(requests() - before, c.code == 17 ? 2u : 1u) << c.text;
        }
        EXPECT_EQ(table.Set(oru::SENSOR_TEMP, 50u), c.result == Result::written) << c.text;
        // One line per attempt: the Write above and the Set of 50 each log the exception text
        // once.
        EXPECT_EQ(log.with_text(c.text).size() - logged, 2u) << c.text;
    }
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + no_exception());
    ASSERT_EQ(table.Write(oru::SENSOR_TEMP, 40u), Result::written);
    // With an empty answer to every request, the write of 1 gets no reply, so it fails and neither
    // 40 nor 1 is held.
    answer_each({});
    EXPECT_EQ(table.Write(oru::SENSOR_TEMP, 1u), Result::failed);
    EXPECT_EQ(held(oru::SENSOR_TEMP), std::nullopt);
    EXPECT_EQ(target(oru::SENSOR_TEMP), std::nullopt);
}

// The bad-index exception (code 20) fails the write. Unlike an unanswered write, the entry keeps
// the 2 held from the earlier answered write.
TEST_F(Write, ABadIndexExceptionFailsTheWriteAndKeepsTheHeldValue)
{
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + no_exception());
    ASSERT_TRUE(table.Set(oru::RESERVED_NEW_A, 2u));
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + exception(20));
    EXPECT_FALSE(table.Set(oru::RESERVED_NEW_A, 3u));
    EXPECT_EQ(held(oru::RESERVED_NEW_A), 2u);
    EXPECT_EQ(target(oru::RESERVED_NEW_A), 2u);
}

// The camera may have acted on it: neither the value written nor the one
// before is held.
TEST_F(Write, AnUnansweredWriteIsNotRetried)
{
    // No answer is scripted, so the single request gets nothing back. The fake clock records no
    // pause, so no retry delay was taken either.
    EXPECT_FALSE(table.Set(oru::EXPOSURE_TIME, 10u));
    EXPECT_EQ(requests(), 1u);
    EXPECT_TRUE(time.pauses().empty());
    EXPECT_EQ(held(oru::EXPOSURE_TIME), std::nullopt);
    EXPECT_EQ(target(oru::EXPOSURE_TIME), std::nullopt);
}

TEST_F(Write, AnEntryOutsideTheTableIsRefusedUnsent)
{
    // -1 and SYNC_TABLE_SELECT_MAX sit just outside the valid range 0 to SYNC_TABLE_SELECT_MAX -
    // 1, and both are rejected before any request.
    for (int index : {-1, int{oru::SYNC_TABLE_SELECT_MAX}})
        EXPECT_FALSE(table.Set(index, 1u)) << index;
    EXPECT_EQ(requests(), 0u);
}

TEST_F(Write, ALockedCalcStateSendsNothingAndReadsAsCalculated)
{
    // With CALC_STATE locked, a write of 1 is held as 2 and a write of 0 as 0, and no request is
    // sent for either.
    table.SetFlags(oru::CALC_STATE, oru::SYNC_TABLE_FLAG_LOCKED);
    EXPECT_TRUE(table.Set(oru::CALC_STATE, 1u));
    EXPECT_EQ(held(oru::CALC_STATE), 2u);
    EXPECT_TRUE(table.Set(oru::CALC_STATE, 0u));
    EXPECT_EQ(held(oru::CALC_STATE), 0u);
    EXPECT_EQ(requests(), 0u);
}

TEST_F(Write, ALockedEntryIgnoresWrites)
{
    // Set reports success on a locked entry, yet nothing is sent and the target stays unknown.
    table.SetFlags(oru::V_BIN, oru::SYNC_TABLE_FLAG_LOCKED);
    EXPECT_TRUE(table.Set(oru::V_BIN, 4u));
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(target(oru::V_BIN), std::nullopt);
}

TEST_F(Write, AHostOnlyEntryStoresLocally)
{
    // A host-only entry stores both forms locally. The later byte write, whose first byte is 7,
    // replaces the 6.
    table.SetFlags(oru::IR_FILTER, oru::SYNC_TABLE_FLAG_HOST_ONLY);
    EXPECT_TRUE(table.Set(oru::IR_FILTER, 6u));
    const std::uint8_t bytes[4] = {7, 0, 0, 0};
    EXPECT_TRUE(table.Set(oru::IR_FILTER, bytes, 4));
    EXPECT_EQ(target(oru::IR_FILTER), 7u);
    EXPECT_EQ(requests(), 0u);
}

TEST_F(Write, AByteWriteOfTheTargetValueSendsNothing)
{
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + no_exception());
    // The first four bytes, read little-endian, give 1, which equals H_BIN's starting target, so
    // nothing is sent; the trailing 9s do not prevent the match. The second array gives 2 and
    // costs one request.
    const std::uint8_t bytes[8] = {1, 0, 0, 0, 9, 9, 9, 9};
    EXPECT_TRUE(table.Set(oru::H_BIN, bytes, 8));
    EXPECT_EQ(requests(), 0u);
    const std::uint8_t other[8] = {2, 0, 0, 0, 9, 9, 9, 9};
    EXPECT_TRUE(table.Set(oru::H_BIN, other, 8));
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(target(oru::H_BIN), 2u);
    EXPECT_EQ(held(oru::H_BIN), 2u);
}

TEST_F(Write, AFailedByteWriteIsReportedAtErrorLevel)
{
    const std::uint8_t bytes[4] = {5, 0, 0, 0};
    // No answer is scripted, so the byte write fails and the table logs at error level, naming the
    // entry by its enumerator.
    EXPECT_FALSE(table.Set(oru::HOST_PORT_PROTOCOL, bytes, 4));
    auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Captured_log::Line& line) {
        return line.level == kx::log_error &&
               line.text.find(":SyncTable::Set(index:HOST_PORT_PROTOCOL) CommandRecv() failed. line:") !=
                   std::string::npos;
    }));
}

TEST_F(Write, TheTableStartsWithHorizontalBinOne)
{
    EXPECT_EQ(target(oru::H_BIN), 1u);
    EXPECT_EQ(held(oru::H_BIN), 1u);
    // Every entry inside the table starts with only the attribute-unread flag set, and the index
    // just past the end reports no flags.
    for (int index = 0; index < oru::SYNC_TABLE_SELECT_MAX; ++index)
        EXPECT_EQ(table.GetFlags(index), std::uint32_t{oru::SYNC_TABLE_FLAG_ATTR_UNREAD}) << index;
    EXPECT_EQ(table.GetFlags(oru::SYNC_TABLE_SELECT_MAX), 0u);
}

}  // namespace
