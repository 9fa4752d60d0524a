// Reply words and the numbers the API answers for them.
#include "camera_sdk/reply_words.h"

#include <gtest/gtest.h>

#include <limits>

using namespace camera_sdk;

namespace {

// One reply text and the number expected for it; an empty optional means the reply maps to
// nothing.
struct Word_case {
    const char* reply;
    std::optional<int> value;
};

// Runs a word-to-number mapping over each case and prints the reply text when the result differs.
void expect_map(std::optional<int> (*map)(std::string_view), std::initializer_list<Word_case> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(map(c.reply), c.value) << '"' << c.reply << '"';
}

}  // namespace

// Only the whole text matches. A change in case, a trailing or doubled blank, or a leading zero
// ("045") gives no value.
TEST(ReplyWords, ExactWholeTextMatches)
{
    expect_map(operation_mode_of, {{"none", 0}, {"std", 1}, {"bulb", 2}, {"Std", {}}, {"", {}}});
    expect_map(eep_status_of, {{"off", 0},
                               {"on active", 1},
                               {"on inactive", 2},
                               {"on bulb", 3},
                               {"on", {}},
                               {"off ", {}},
                               {"on  active", {}}});
    expect_map(usb_port_type_of, {{"USB 1.0", 0}, {"USB 2.0", 1}, {"USB 3.0", 2}, {"UNKNOWN", {}}, {"USB 3.0 ", {}}});
    expect_map(polar_phase_of, {{"0", 0}, {"45", 1}, {"90", 2}, {"135", 3}, {"045", {}}, {"180", {}}});
    expect_map(color_filter_phase_of, {{"red", 0},
                                       {"blue", 1},
                                       {"green_left_of_red", 2},
                                       {"green_left_of_blue", 3},
                                       {"Red", {}},
                                       {"green", {}}});
}

// Only the exact text "none polar" gives 2. With a trailing blank it gives 1, the same as "bayer".
TEST(ReplyWords, SensorTypeFromTheColourReply)
{
    EXPECT_EQ(sensor_type_of_color("none polar"), 2);
    EXPECT_EQ(sensor_type_of_color("none"), 0);
    EXPECT_EQ(sensor_type_of_color("bayer"), 1);
    EXPECT_EQ(sensor_type_of_color("none polar "), 1);
}

// Only 30 and 50 fps have codes, 2 and 3. Going back, every other code (-1, 0, 1, 4) is rejected.
TEST(ReplyWords, DataRateCodes)
{
    EXPECT_EQ(data_rate_of_fps(30), 2);
    EXPECT_EQ(data_rate_of_fps(50), 3);
    EXPECT_EQ(data_rate_of_fps(40), std::nullopt);
    EXPECT_EQ(fps_of_data_rate(2), 30);
    EXPECT_EQ(fps_of_data_rate(3), 50);
    for (int rate : {-1, 0, 1, 4})
        EXPECT_EQ(fps_of_data_rate(rate), std::nullopt) << rate;
}

// Any mode other than 0 and 1 is sent as "bulb", including 7 and -1. Any non-zero polarity is sent
// as "lo".
TEST(ReplyWords, TriggerWordsSent)
{
    EXPECT_EQ(operation_mode_word(0), "none");
    EXPECT_EQ(operation_mode_word(1), "std");
    EXPECT_EQ(operation_mode_word(2), "bulb");
    EXPECT_EQ(operation_mode_word(7), "bulb");
    EXPECT_EQ(operation_mode_word(-1), "bulb");
    EXPECT_EQ(polarity_word(0), "hi");
    EXPECT_EQ(polarity_word(1), "lo");
    EXPECT_EQ(polarity_word(5), "lo");
}

// When the maximum range starts at the origin, as in {0, 0, 4096, 2160}, the result is rewritten
// to minimum {0, 0, 0, 0} and maximum {4096, 2160, 4096, 2160}. A maximum starting at 1436, 1078
// passes through unchanged.
TEST(ReplyWords, RoiRangeRewrittenWhenTheMaximumCornerIsAtTheOrigin)
{
    EXPECT_EQ(roi_range({0, 0, 1, 1}, {0, 0, 4096, 2160}), (std::array<int, 8>{0, 0, 0, 0, 4096, 2160, 4096, 2160}));
    EXPECT_EQ(roi_range({0, 0, 4, 2}, {1436, 1078, 1439, 1079}),
              (std::array<int, 8>{0, 0, 4, 2, 1436, 1078, 1439, 1079}));
}

// Each case starts its maximum at the origin, so it goes through the rewrite, where values at the
// int limits cannot be carried.
TEST(ReplyWords, RoiRangeThatOverflowsAnIntIsNoRange)
{
    constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    EXPECT_FALSE(roi_range({0, 0, 0, 0}, {0, 0, most, 10}));
    EXPECT_FALSE(roi_range({0, 0, least, 1}, {0, 0, 10, 10}));
    EXPECT_FALSE(roi_range({0, 0, 1, least}, {0, 0, 10, 10}));
    // Without the rewrite the numbers pass as they are.
    EXPECT_EQ(roi_range({0, 0, least, 1}, {1, 0, most, 10}), (std::array<int, 8>{0, 0, least, 1, 1, 0, most, 10}));
}
