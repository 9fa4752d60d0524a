// Writes of the register table: values, byte data, locked and host-only entries.
#include "tests/legacy_sdk/register_table/table_fixture.h"

namespace {

class Write : public Table_fixture {
protected:
    std::uint32_t held(int index)
    {
        std::uint32_t flags = table.GetFlags(index);
        table.SetFlags(index, oru::SYNC_TABLE_FLAG_LOCKED);
        std::uint32_t value = 0;
        table.Get(index, &value);
        table.SetFlags(index, flags);
        return value;
    }
    std::uint32_t target(int index)
    {
        std::uint32_t value = 0;
        table.GetTargetValue(index, &value);
        return value;
    }
};

TEST_F(Write, AnAnsweredWriteBecomesTheHeldValue)
{
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, le32(0)) + no_exception());
    EXPECT_TRUE(table.Set(oru::EXPOSURE_TIME, 2500u));
    EXPECT_EQ(held(oru::EXPOSURE_TIME), 2500u);
    EXPECT_EQ(target(oru::EXPOSURE_TIME), 2500u);
    EXPECT_EQ(requests(), 1u);
}

// A constant or read-only register keeps its value: the write fails as
// refused and the held value stays. A write the camera changed (a clamped
// value) or must recalculate after is done.
TEST_F(Write, AWriteTheCameraRefusesFailsAndOneItChangedIsDone)
{
    using Result = oru::SyncTable::Write_result;
    struct Exception_case {
        std::uint8_t code;
        const char* text;
        Result result;
    };
    const Exception_case cases[] = {
        {19, "WRITE TO CONST EXCEPTION", Result::refused},
        {21, "WRITE TO READ ONLY EXCEPTION", Result::refused},
        {17, "CHANGE EXCEPTION", Result::written},
        {18, "INCOMPLETE DATA EXCEPTION", Result::written},
        {22, "REQUIRES CALC EXCEPTION", Result::written},
    };
    std::uint32_t kept = 0;
    for (const Exception_case& c : cases) {
        answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + exception(c.code));
        const std::uint32_t written = 40u + c.code;
        EXPECT_EQ(table.Set(oru::SENSOR_TEMP, written), c.result == Result::written) << c.text;
        if (c.result == Result::written)
            kept = written;
        EXPECT_EQ(held(oru::SENSOR_TEMP), kept) << c.text;
        EXPECT_EQ(target(oru::SENSOR_TEMP), written) << c.text;
        EXPECT_EQ(table.Write(oru::SENSOR_TEMP, written), c.result) << c.text;
        EXPECT_EQ(log.with_text(c.text).size(), 2u);
    }
    answer_each({});
    EXPECT_EQ(table.Write(oru::SENSOR_TEMP, 1u), Result::failed);
}

TEST_F(Write, ABadIndexExceptionFailsTheWriteAndKeepsTheHeldValue)
{
    answer_each(reply(oru::SYNC_TABLE_CMD_SET, {}) + exception(20));
    EXPECT_FALSE(table.Set(oru::RESERVED_NEW_A, 3u));
    EXPECT_EQ(held(oru::RESERVED_NEW_A), 0u);
    EXPECT_EQ(target(oru::RESERVED_NEW_A), 3u);
}

TEST_F(Write, AnUnansweredWriteIsNotRetried)
{
    EXPECT_FALSE(table.Set(oru::EXPOSURE_TIME, 10u));
    EXPECT_EQ(requests(), 1u);
    EXPECT_TRUE(time.pauses().empty());
    EXPECT_EQ(held(oru::EXPOSURE_TIME), 0u);
    EXPECT_EQ(target(oru::EXPOSURE_TIME), 10u);
}

TEST_F(Write, AnEntryOutsideTheTableIsRefusedUnsent)
{
    for (int index : {-1, int{oru::SYNC_TABLE_SELECT_MAX}})
        EXPECT_FALSE(table.Set(index, 1u)) << index;
    EXPECT_EQ(requests(), 0u);
}

TEST_F(Write, ALockedCalcStateSendsNothingAndReadsAsCalculated)
{
    table.SetFlags(oru::CALC_STATE, oru::SYNC_TABLE_FLAG_LOCKED);
    EXPECT_TRUE(table.Set(oru::CALC_STATE, 1u));
    EXPECT_EQ(held(oru::CALC_STATE), 2u);
    EXPECT_TRUE(table.Set(oru::CALC_STATE, 0u));
    EXPECT_EQ(held(oru::CALC_STATE), 0u);
    EXPECT_EQ(requests(), 0u);
}

TEST_F(Write, ALockedEntryIgnoresWrites)
{
    table.SetFlags(oru::V_BIN, oru::SYNC_TABLE_FLAG_LOCKED);
    EXPECT_TRUE(table.Set(oru::V_BIN, 4u));
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(target(oru::V_BIN), 0u);
}

TEST_F(Write, AHostOnlyEntryStoresLocally)
{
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
    const std::uint8_t bytes[8] = {1, 0, 0, 0, 9, 9, 9, 9};
    EXPECT_TRUE(table.Set(oru::H_BIN, bytes, 8));
    EXPECT_EQ(requests(), 0u);
    const std::uint8_t other[8] = {2, 0, 0, 0, 9, 9, 9, 9};
    EXPECT_TRUE(table.Set(oru::H_BIN, other, 8));
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(target(oru::H_BIN), 2u);
    EXPECT_EQ(held(oru::H_BIN), 1u);
}

TEST_F(Write, AFailedByteWriteIsReportedAtErrorLevel)
{
    const std::uint8_t bytes[4] = {5, 0, 0, 0};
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
    for (int index = 0; index < oru::SYNC_TABLE_SELECT_MAX; ++index)
        EXPECT_EQ(table.GetFlags(index), std::uint32_t{oru::SYNC_TABLE_FLAG_ATTR_UNREAD}) << index;
    EXPECT_EQ(table.GetFlags(oru::SYNC_TABLE_SELECT_MAX), 0u);
}

}  // namespace
