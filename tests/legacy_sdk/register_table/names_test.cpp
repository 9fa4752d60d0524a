// Texts the register table logs: entry names, command names, exception names, time stamps.
#include "register_table/register_datagrams.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// 88 (DWB_3_3) is the last named entry; 89 and -1 both fall outside the table and print as UNKNOWN
// INDEX.
TEST(RegisterNames, EntriesAreNamedAsLogsPrintThem)
{
    const std::pair<int, const char*> cases[] = {
        {0, "HOST_PORT_PROTOCOL"}, {6, "CAMERA_STATE"},   {37, "CALC_STATE"}, {46, "SVN_REVISION"},
        {59, "FEATURELIST"},       {78, "CFA_PHASE"},     {79, "CCM_OUTPUT_COLOR_SPACE"},
        {88, "DWB_3_3"},           {89, "UNKNOWN INDEX"}, {-1, "UNKNOWN INDEX"}};
    for (const auto& [index, name] : cases)
        EXPECT_STREQ(oru::sync_table_index_name(index), name) << index;
}

TEST(RegisterNames, BufferEntriesAreTheTextsAndMatricesButNotThePhase)
{
    for (int index = 0; index < oru::SYNC_TABLE_SELECT_MAX; ++index) {
        // Buffer entries are indices 1, 3, 4 and 5 and every index from 67 up, except 78
        // (CFA_PHASE).
        bool expected = index == 1 || index == 3 || index == 4 || index == 5 || (index >= 67 && index != 78);
        EXPECT_EQ(oru::is_buffer_index(index), expected) << index;
    }
}

TEST(RegisterNames, CommandsAndExceptions)
{
    // Command codes run from 77 to 82 (0x4D to 0x52); an unknown code is printed in decimal after
    // a colon.
    const std::pair<int, const char*> commands[] = {{77, "SYNC_TABLE_CMD_GET"},
                                                    {78, "SYNC_TABLE_CMD_SET"},
                                                    {79, "SYNC_TABLE_CMD_UNREAD_COUNT"},
                                                    {80, "SYNC_TABLE_CMD_UNREAD_INDICES"},
                                                    {81, "SYNC_TABLE_CMD_GET_ATTRIBUTES"},
                                                    {82, "SYNC_TABLE_CMD_GET_DATAFLAGS"},
                                                    {83, "UNKNOWN SYNC TABLE CMD:83"}};
    for (const auto& [code, name] : commands)
        EXPECT_EQ(oru::SyncTableCommandName(code), name);
    // An unknown exception prints its code in decimal and in lower-case hex: 255 gives "255
    // (0xff)".
    const std::pair<int, const char*> exceptions[] = {{17, "CHANGE EXCEPTION"},
                                                      {18, "INCOMPLETE DATA EXCEPTION"},
                                                      {19, "WRITE TO CONST EXCEPTION"},
                                                      {20, "BAD INDEX EXCEPTION"},
                                                      {21, "WRITE TO READ ONLY EXCEPTION"},
                                                      {22, "REQUIRES CALC EXCEPTION"},
                                                      {255, "UNKNOWN EXCEPTION 255 (0xff)"}};
    for (const auto& [code, text] : exceptions)
        EXPECT_EQ(oru::exception_text(code), text);
}

TEST(RegisterNames, TimestampIsHoursMinutesSecondsMilliseconds)
{
    std::string stamp = oru::TimestampText();
    // The format is HH:MM:SS:mmm: colons at 2, 5 and 8, digits elsewhere, 12 characters.
    ASSERT_EQ(stamp.size(), 12u);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        if (i == 2 || i == 5 || i == 8)
            EXPECT_EQ(stamp[i], ':') << stamp;
        else
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
    }
    EXPECT_LT(std::stoi(stamp.substr(0, 2)), 24);
}

TEST(RegisterReplyParse, AcceptsOnlyWhatItsFramingAnnounces)
{
    // Byte 3 is the camera's own: any value there leaves the reply as it is.
    for (std::uint8_t byte3 : {77, 78, 0, 255}) {
        // Header {0, 0, 7} announces 7 payload bytes: byte 3, a two-byte data length of 4 and four
        // data bytes, 10 bytes in all.
        const std::uint8_t value[] = {0, 0, 7, byte3, 0, 4, 1, 2, 3, 4};
        oru::Register_reply reply = oru::parse_register_reply(value, sizeof value);
        ASSERT_TRUE(reply.valid) << int{byte3};
        EXPECT_EQ(reply.data_length, 4u);
        // data points into the caller's buffer at offset 6, after the 3-byte header and 3 payload
        // bytes.
        EXPECT_EQ(reply.data, value + 6);
        // With 9 bytes the announced 7-byte payload is one short, so the reply is invalid.
        EXPECT_FALSE(oru::parse_register_reply(value, sizeof value - 1).valid) << int{byte3};
    }
    const std::uint8_t none[] = {0, 0, 0};
    const std::uint8_t code[] = {0, 0, 3, 0, 0, 20};
    const std::uint8_t cut[] = {0, 0, 1, 0};
    // Payload length 0 means no exception (0), payload 3 carries the code at byte 5 (20), and
    // payload 1 cannot reach a code (-1).
    EXPECT_EQ(oru::register_exception_code(none, 3), 0);
    EXPECT_EQ(oru::register_exception_code(code, 6), 20);
    EXPECT_EQ(oru::register_exception_code(cut, 4), -1);
}

}  // namespace
