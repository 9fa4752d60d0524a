// Reading numbers and words from replies, writing command texts.
#include "camera_sdk/reply_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

using namespace camera_sdk;

// A reply yields its number when optional leading blanks or tabs are followed by one sign and then
// digits; reading stops at the first non-digit, so "12 ms" gives 12 and "3.9" gives 3. A sign not
// directly followed by a digit gives no value, as "- 5" and "+-5" show. One past INT64_MAX gives
// no value rather than a wrapped number.
TEST(ReplyNumbers, LeadingDecimalNumber)
{
    struct Case {
        const char* reply;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"1000", 1000},          {"  42", 42},      {"\t-7", -7},
        {"+5", 5},               {"12 ms", 12},     {"3.9", 3},
        {"", std::nullopt},      {" ", std::nullopt}, {"abc", std::nullopt},
        {"- 5", std::nullopt},   {"+-5", std::nullopt}, {"++5", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_leading_int64(c.reply), c.value) << '"' << c.reply << '"';
}

// The narrower readers reject text that fits in 64 bits but not in their own type, and the
// unsigned reader rejects a minus sign.
TEST(ReplyNumbers, OutOfRangeForTheOutputIsNoValue)
{
    EXPECT_EQ(parse_leading_int32("2147483647"), 2147483647);
    EXPECT_EQ(parse_leading_int32("2147483648"), std::nullopt);
    EXPECT_EQ(parse_leading_uint32("4294967295"), 4294967295u);
    EXPECT_EQ(parse_leading_uint32("-1"), std::nullopt);
}

// The numpunct facet makes a comma the decimal point and a dot the grouping mark, every three
// digits. The expected results show that parsing and formatting still use a dot and no grouping
// under this locale.
TEST(ReplyNumbers, DoubleAndListsIgnoreTheProcessLocale)
{
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // std::locale::global hands back the locale it replaces, which is restored at the end of the
    // test.
    auto previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // when installed

    EXPECT_EQ(parse_leading_double("5500"), 5500.0);
    EXPECT_EQ(parse_leading_double("3.45"), 3.45);
    EXPECT_EQ(decimal(1234567), "1234567");
    EXPECT_EQ(command_string("exp", std::vector<std::int64_t>{2000000}), "exp 2000000");
    auto matrix = parse_float_list("1.5 0 0 0 1 0 0 0 -2.25", 9);
    ASSERT_TRUE(matrix);
    EXPECT_EQ((*matrix)[0], 1.5f);
    EXPECT_EQ((*matrix)[8], -2.25f);

    // Both locales go back to their earlier values so that later tests in the same process are not
    // affected.
    std::setlocale(LC_ALL, "C");
    std::locale::global(previous);
}

// Blanks and tabs separate items. The list ends at the first word that is not a whole integer, so
// "2x" and "+-2" each end it after the 1.
TEST(ReplyLists, IntegersUpToTheFirstOtherWord)
{
    EXPECT_EQ(parse_int_list("0 0 1439 1079"), (std::vector<std::int32_t>{0, 0, 1439, 1079}));
    EXPECT_EQ(parse_int_list("  1   2\t3 "), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(parse_int_list("1 2 x 4"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(parse_int_list("1 2x 4"), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(parse_int_list("+1 +-2 3"), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(parse_int_list("").empty());
}

// split_words drops runs of blanks at the ends and between words. parse_float_list accepts only
// exactly the count asked for: eight or ten numbers fail, one bad word fails the whole list, and a
// trailing blank is allowed.
TEST(ReplyLists, WordsAndMatrices)
{
    EXPECT_EQ(split_words("std  lo"), (std::vector<std::string_view>{"std", "lo"}));
    EXPECT_EQ(split_words(" none "), (std::vector<std::string_view>{"none"}));
    EXPECT_TRUE(split_words("   ").empty());

    EXPECT_TRUE(parse_float_list("1 2 3 4 5 6 7 8 9", 9));
    EXPECT_TRUE(parse_float_list("1 2 3 4 5 6 7 8 9 ", 9));
    EXPECT_FALSE(parse_float_list("1 2 3 4 5 6 7 8", 9));
    EXPECT_FALSE(parse_float_list("1 2 3 4 5 6 7 8 9 10", 9));
    EXPECT_FALSE(parse_float_list("1 2 3 4 x 6 7 8 9", 9));
    EXPECT_FALSE(parse_float_list("1 2 3 4 +-5 6 7 8 9", 9));
    EXPECT_TRUE(parse_float_list("1 2 3 4 +5 6 7 8 -9", 9));
    EXPECT_FALSE(parse_float_list("", 9));
}

// Text values keep their inner blanks, so "my camera" comes through as one value. The lowest int64
// has a magnitude that int64 cannot hold, and it still formats in full.
TEST(CommandText, WordThenValuesOneBlankApart)
{
    EXPECT_EQ(command_string("exp", std::vector<std::int64_t>{0}), "exp 0");
    EXPECT_EQ(command_string("roi", std::vector<std::int64_t>{0, 0, 1439, 1079}), "roi 0 0 1439 1079");
    EXPECT_EQ(command_string("hwtrig", {"std", "lo"}), "hwtrig std lo");
    EXPECT_EQ(command_string("name", {"my camera"}), "name my camera");
    EXPECT_EQ(decimal(-9223372036854775807LL - 1), "-9223372036854775808");
}
