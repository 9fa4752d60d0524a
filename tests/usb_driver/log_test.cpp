// Log lines print the same on every C runtime.
#include "kx_usb_transport.h"
#include "usb_driver/usb_print.h"

#include <gtest/gtest.h>

#include <string>

// I64 is the length modifier of the Microsoft runtime, and format_text must honour it everywhere.
// 0x1F pads to "0x0000001f", while 0x0123456789ABCDEF prints all fifteen digits because the width
// of 8 is only a minimum. 0xFFFFFFFFFF is 1099511627775, which needs more than 32 bits, so a
// 32-bit read would lose its top byte.
TEST(LogFormat, SixtyFourBitFormatsOfAnotherRuntimePrintCorrectly)
{
    struct Case {
        const char* format;
        std::uint64_t value;
        const char* expected;
    };
    for (Case c : {Case{"0x%08I64x", 0x0123456789ABCDEFull, "0x123456789abcdef"},
                   Case{"0x%08I64x", 0x1Full, "0x0000001f"}, Case{"%I64d", 0xFFFFFFFFFFull, "1099511627775"},
                   Case{"%llu", 0xFFFFFFFFFFull, "1099511627775"}}) {
        char text[64];
        usb::format_text(text, sizeof text, c.format, c.value);
        EXPECT_STREQ(text, c.expected) << c.format;
    }
}

TEST(LogFormat, TLogWritesOneBoundedLineWithItsPrefix)
{
    testing::internal::CaptureStdout();
    // The first line must keep its 64-bit argument across the variadic call; 0xABCDEF012345 prints
    // as "0xabcdef012345".
    t_log("file.cpp", "function", 42, "value:0x%08I64x\n", std::uint64_t{0xABCDEF012345ull});
    std::string long_text(5000, 'x');
    t_log("file.cpp", "function", 43, "%s", long_text.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    auto first_end = out.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    std::string first = out.substr(0, first_end + 1);
    EXPECT_NE(first.find("][tid:"), std::string::npos) << first;
    EXPECT_NE(first.find("]: file.cpp function:42 value:0xabcdef012345\n"), std::string::npos) << first;
    // Everything after the first line comes from a 5000-character message but stays under 1024
    // bytes, so t_log cuts overlong lines.
    EXPECT_LT(out.size() - first.size(), 1024u);
}
