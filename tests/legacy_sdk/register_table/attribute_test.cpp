// Attribute records: read once from the camera, then held; overloaded by the host.
#include "tests/legacy_sdk/register_table/table_fixture.h"

#include <algorithm>
#include <cstring>

#include "tests/legacy_sdk/headers/vtable_slot.h"

namespace {

// Builds the raw bytes of one record as a reply payload. A name that fills its field is copied
// without a terminator, and word0 is a marker that must come back unchanged.
Bytes attribute_bytes(const char* name, std::uint32_t flags, std::int32_t min, std::int32_t max, std::int32_t def)
{
    oru::SyncTableAttribute attribute;
    attribute.word0 = 0x11223344;
    std::memcpy(attribute.name, name, std::min(std::strlen(name), sizeof attribute.name));
    attribute.flags = flags;
    attribute.min = min;
    attribute.max = max;
    attribute.def = def;
    Bytes bytes(sizeof attribute);
    std::memcpy(bytes.data(), &attribute, sizeof attribute);
    return bytes;
}

class Attribute : public Table_fixture {};

TEST_F(Attribute, IsReadFromTheCameraOnceAndThenHeld)
{
    // The request is answered with one reply carrying the record, followed by an answer of no
    // exception.
    answer_each(reply(oru::SYNC_TABLE_CMD_GET_ATTRIBUTES, attribute_bytes("V_BIN", 2, 1, 8, 1)) + no_exception());
    oru::SyncTableAttribute first;
    ASSERT_TRUE(table.GetAttribute(oru::V_BIN, &first));
    EXPECT_STREQ(first.name, "V_BIN");
    EXPECT_EQ(first.word0, 0x11223344u);
    EXPECT_EQ(first.flags, 2u);
    EXPECT_EQ(first.max, 8);
    // A successful read clears the unread flag, so the second call below is served from the held
    // record.
    EXPECT_EQ(table.GetFlags(oru::V_BIN) & oru::SYNC_TABLE_FLAG_ATTR_UNREAD, 0u);
    oru::SyncTableAttribute second;
    ASSERT_TRUE(table.GetAttribute(oru::V_BIN, &second));
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_EQ(requests(), 1u);
    // The record is logged on both calls, even though only one request went out.
    EXPECT_EQ(log.with_text(" name:          V_BIN  flags:0x00000002 min:    1 max:    8 def:    1\n").size(), 2u);
}

TEST_F(Attribute, ANameFillingItsFieldIsTerminated)
{
    answer_each(reply(oru::SYNC_TABLE_CMD_GET_ATTRIBUTES, attribute_bytes(std::string(40, 'N').c_str(), 0, 0, 1, 0)) +
                no_exception());
    oru::SyncTableAttribute attribute;
    ASSERT_TRUE(table.GetAttribute(oru::HW_SKU, &attribute));
    // Forty characters overflow the field, so the table cuts the name to one less than the field's
    // size and terminates it.
    EXPECT_EQ(std::strlen(attribute.name), sizeof attribute.name - 1);
}

TEST_F(Attribute, AShortRecordFailsAndIsAskedForAgain)
{
    Bytes cut = attribute_bytes("H_SIZE", 0, 0, 4096, 4096);
    // The record is cut to 40 bytes, so the read fails, the unread flag stays set and the next
    // call asks again.
    cut.resize(40);
    answer_each(reply(oru::SYNC_TABLE_CMD_GET_ATTRIBUTES, cut) + no_exception());
    oru::SyncTableAttribute attribute;
    EXPECT_FALSE(table.GetAttribute(oru::H_SIZE, &attribute));
    EXPECT_NE(table.GetFlags(oru::H_SIZE) & oru::SYNC_TABLE_FLAG_ATTR_UNREAD, 0u);
    // The error names the command, the entry's index and the entry's name.
    EXPECT_TRUE(log.has(kx::log_error, "CommandRecv(SYNC_TABLE_CMD_GET_ATTRIBUTES) 13 H_SIZE failed"));
    EXPECT_FALSE(table.GetAttribute(oru::H_SIZE, &attribute));
    EXPECT_EQ(requests(), 2u);
}

TEST_F(Attribute, ALongerRecordFailsToo)
{
    // Four bytes beyond the record fail as well, so a reply must match the record size exactly.
    answer_each(reply(oru::SYNC_TABLE_CMD_GET_ATTRIBUTES, attribute_bytes("H_SIZE", 0, 0, 1, 0) + Bytes(4, 0)) +
                no_exception());
    oru::SyncTableAttribute attribute;
    EXPECT_FALSE(table.GetAttribute(oru::H_SIZE, &attribute));
}

TEST_F(Attribute, AnUnansweredReadIsNotRetried)
{
    oru::SyncTableAttribute attribute;
    // No reply is queued, so the call fails after its one request.
    EXPECT_FALSE(table.GetAttribute(oru::H_SIZE, &attribute));
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Attribute, AnOverloadedRecordAnswersWithoutTrafficAndSetsTheHeldValue)
{
    oru::SyncTableAttribute limits;
    std::strcpy(limits.name, "H_BIN");
    limits.min = 1;
    limits.max = 4;
    limits.def = 3;
    // An overloaded record is answered from the host's copy without any request.
    ASSERT_TRUE(table.OverloadAttr(oru::H_BIN, &limits));
    oru::SyncTableAttribute answered;
    ASSERT_TRUE(table.GetAttribute(oru::H_BIN, &answered));
    EXPECT_EQ(answered.max, 4);
    EXPECT_EQ(requests(), 0u);
    table.SetFlags(oru::H_BIN, oru::SYNC_TABLE_FLAG_LOCKED);
    std::uint32_t value = 0;
    table.Get(oru::H_BIN, &value);
    // The held value becomes the overloaded default of 3.
    EXPECT_EQ(value, 3u);
    EXPECT_TRUE(log.has(kx::log_trace, "SyncTable::GetAttribute(H_BIN) - min:1 max:4 PARAMETER ATTRIB are OVERLOADED\n"));
}

TEST_F(Attribute, EntriesOutsideTheTableAreRefused)
{
    oru::SyncTableAttribute attribute;
    // -1 and SYNC_TABLE_SELECT_MAX sit just outside the two ends of the table, and each call
    // refuses them without a request.
    for (int index : {-1, int{oru::SYNC_TABLE_SELECT_MAX}}) {
        EXPECT_FALSE(table.GetAttribute(index, &attribute));
        EXPECT_FALSE(table.OverloadAttr(index, &attribute));
        EXPECT_FALSE(table.SetFlags(index, 0));
        EXPECT_FALSE(table.GetTargetValue(index, nullptr));
    }
    EXPECT_EQ(requests(), 0u);
}

// Pins each operation's virtual slot in SyncTable, so any reordered virtual fails here, as does
// one added ahead of them; the casts pick the Get and Set overloads.
TEST(SyncTableTable, OperationsSitInTheirSlots)
{
    using T = oru::SyncTable;
    EXPECT_EQ(vtable_slot(static_cast<bool (T::*)(int, void*)>(&T::Get)), 0);
    EXPECT_EQ(vtable_slot(static_cast<bool (T::*)(int, const void*, std::uint32_t)>(&T::Set)), 1);
    EXPECT_EQ(vtable_slot(static_cast<bool (T::*)(int, std::uint32_t)>(&T::Set)), 2);
    EXPECT_EQ(vtable_slot(&T::ReservedTrue), 3);
    EXPECT_EQ(vtable_slot(&T::GetTargetValue), 4);
    EXPECT_EQ(vtable_slot(&T::GetAttribute), 5);
    EXPECT_EQ(vtable_slot(&T::ReservedZero), 6);
    EXPECT_EQ(vtable_slot(&T::OverloadAttr), 7);
    EXPECT_EQ(vtable_slot(&T::GetFlags), 8);
    EXPECT_EQ(vtable_slot(&T::SetFlags), 9);
}

}  // namespace
