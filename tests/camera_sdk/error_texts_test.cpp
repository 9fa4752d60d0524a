// Status texts and the search for the camera's error texts in replies.
#include "camera_sdk/error_texts.h"

#include <gtest/gtest.h>

#include <string>

using namespace camera_sdk;

// Both 0 and 1000 map to "No error". 17, -1 and 1006 fall outside the table and get the
// unknown-error text.
TEST(ErrorTexts, EveryStatusHasItsTableText)
{
    struct Case {
        int status;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {1, "error - Memory deallocate error"},
        {6, "error - Get data failed"},
        {16, "error - Invalid pointer"},
        {1000, "No error"},
        {1001, "error - Insufficient buffer size"},
        {1002, "error - Unsupported"},
        {1003, "error - Invalid parameter"},
        {1004, "error - Invalid operation"},
        {1005, "error - Firmware command"},
        {17, "error - Unknown error"},
        {-1, "error - Unknown error"},
        {1006, "error - Unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(error_text(c.status), c.text) << c.status;
}

// A hit runs from the error text's start to the reply's end, so a prefix such as "exp: " is
// dropped and a tail such as "(max 10)" is kept. Replies holding no error text, including the
// empty one, give no hit, and the match is case-sensitive, as the last case shows.
TEST(FirmwareErrorScan, FindsTheCameraTextAndKeepsWhatFollows)
{
    struct Case {
        const char* reply;
        const char* hit;  // null: no error
    } cases[] = {
        {"Success", nullptr},
        {"1000", nullptr},
        {"", nullptr},
        {"Parameter out of range", "Parameter out of range"},
        {"exp: Parameter out of range (max 10)", "Parameter out of range (max 10)"},
        // Two texts: the lower row wins, wherever it stands.
        {"Camera Running; Command not found", "Command not found"},
        {"Invalid command Too many arguments", "Too many arguments"},
        {"Image data sync failure", "Image data sync failure"},
        {"command not found", nullptr},
    };
    for (const auto& c : cases) {
        auto hit = find_firmware_error(c.reply);
        if (c.hit) {
            ASSERT_TRUE(hit) << c.reply;
            EXPECT_EQ(*hit, c.hit);
        } else {
            EXPECT_FALSE(hit) << c.reply;
        }
    }
}

TEST(FirmwareErrorScan, NeverReadsPastTheBuffer)
{
    // No NUL within the buffer: the text ends at its size.
    const char unterminated[8] = {'C', 'o', 'm', 'm', 'a', 'n', 'd', ' '};
    // bounded_text stops at the first NUL or at the given size, whichever comes first. The
    // unterminated buffer keeps all 8 bytes, and "Command " is too short to match any text.
    EXPECT_EQ(bounded_text(unterminated, sizeof unterminated).size(), 8u);
    EXPECT_FALSE(find_firmware_error(bounded_text(unterminated, sizeof unterminated)));
    const char terminated[] = "ab\0Command not found";
    // Text after an embedded NUL is never scanned, and a null pointer gives an empty text.
    EXPECT_EQ(bounded_text(terminated, sizeof terminated), "ab");
    EXPECT_EQ(bounded_text(nullptr, 100), "");
}
