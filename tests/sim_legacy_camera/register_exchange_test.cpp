/*
 * Exercises the simulated camera's register exchange from the library's side. Each test starts a
 * camera through Camera_test, sends hand-built request datagrams, and checks the echoed command,
 * the data and the exception code of the two-datagram reply. Some checks read the camera's
 * register directly to confirm what a write really changed, and requests() shows how each datagram
 * was logged. Table tests start a fresh camera per case and call finish at the end of it, so every
 * case begins from default settings; TearDown releases whatever is left.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "legacy_link.h"
#include "tests/support/eventually.h"
#include "sim/legacy_camera/register_index.h"

namespace {

using namespace legacy_test;
namespace reg = sim::legacy::reg;

using RegisterExchange = Camera_test;

// The default width 640 comes back as 80 02 00 00, and the echo repeats the read command 77.
TEST_F(RegisterExchange, ValueReadAnswersTheValueLittleEndianWithoutException) {
    start();
    const auto reply = exchange(get_request(reg::H_SIZE));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->echo, 77);
    EXPECT_EQ(reply->data, (Bytes{0x80, 0x02, 0x00, 0x00}));  // 640
    EXPECT_EQ(reply->exception, 0);
}

// Text entries answer their characters plus one NUL, which is why the expected bytes run to strlen
// + 1. CAMERA_NAME has no config field here and answers its default name.
TEST_F(RegisterExchange, TextEntriesAnswerTheirTextAndNul) {
    auto config = config_for();
    std::strcpy(config.model, "Q27v-2");
    std::strcpy(config.serial_number, "{0042}");
    std::strcpy(config.firmware_version, "3.4.5");
    start(config);
    const struct {
        int index;
        const char* text;
    } cases[] = {{reg::HW_MODEL, "Q27v-2"}, {reg::SERIAL_NUMBER, "{0042}"}, {reg::FW_VERSION, "3.4.5"},
                 {reg::CAMERA_NAME, "simulated legacy camera"}};
    // Every case shares one camera, since reads change nothing.
    for (const auto& c : cases) {
        const auto reply = exchange(get_request(static_cast<std::uint32_t>(c.index)));
        ASSERT_TRUE(reply) << c.index;
        Bytes expected(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(reply->data, expected) << c.index;
        EXPECT_EQ(reply->exception, 0) << c.index;
    }
}

// SVN_REVISION answers the text 2.1 with its NUL rather than a four-byte number.
TEST_F(RegisterExchange, RevisionIsTextInAValueEntry) {
    start();
    const auto reply = exchange(get_request(reg::SVN_REVISION));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, (Bytes{'2', '.', '1', 0}));
}

// Entries absent from this camera, an unused index (89) and the largest index all answer exception
// 20 with four zero bytes, not a short reply.
TEST_F(RegisterExchange, MissingEntriesAnswerBadIndexWithAZeroValue) {
    start();
    for (std::uint32_t index : {std::uint32_t{reg::TDI_TRIGGERS}, std::uint32_t{reg::CFA_TYPE},
                                std::uint32_t{reg::CCM_1_1}, 89u, 0xFFFFFFFFu}) {
        const auto reply = exchange(get_request(index));
        ASSERT_TRUE(reply) << index;
        EXPECT_EQ(reply->data, (Bytes{0, 0, 0, 0})) << index;
        EXPECT_EQ(reply->exception, 20) << index;
    }
}

struct Write_case {
    const char* what;
    int index;
    std::uint32_t written;
    int exception;
    // held is what both the write's reply and a later read must show, even when the camera refused
    // or changed the written value.
    std::uint32_t held;  // what the camera keeps and answers
};

// For example, gain 5000 is clamped to 1023 with exception 17, and H_SIZE refuses with 19 and
// keeps 640. EXPOSURE_TIME answers 22 yet keeps 5000. Each case gets a fresh camera from start and
// releases it with finish, so defaults such as gain 0 hold at its start.
TEST_F(RegisterExchange, WritesAnswerWhatTheCameraMadeOfThem) {
    const Write_case cases[] = {
        {"plain setting", reg::VGA_GAIN, 300, 0, 300},
        {"clamped to the maximum", reg::VGA_GAIN, 5000, 17, 1023},
        {"clamped to the minimum", reg::H_BIN, 0, 17, 1},
        {"constant", reg::H_SIZE, 100, 19, 640},
        {"read only", reg::SENSOR_TEMP, 100, 21, 25},
        {"missing", reg::TDI_TRIGGERS, 1, 20, 0},
        {"needs a calculation", reg::EXPOSURE_TIME, 5000, 22, 5000},
        {"region wider than the sensor", reg::H_ROI_PIXELS, 700, 17, 640},
    };
    for (const auto& c : cases) {
        start();
        const auto reply = exchange(set_request(static_cast<std::uint32_t>(c.index), c.written));
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->echo, 78) << c.what;
        EXPECT_EQ(reply->exception, c.exception) << c.what;
        EXPECT_EQ(u32_at(reply->data, 0), c.held) << c.what;
        const auto read = exchange(get_request(static_cast<std::uint32_t>(c.index)));
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(u32_at(read->data, 0), c.held) << c.what;
        finish();
    }
}

TEST_F(RegisterExchange, WriteOfFewerThanFourBytesIsIncompleteAndChangesNothing) {
    start();
    // Two data bytes give a datagram length of 9 and an inner length of 6, one byte short of an
    // index plus a four-byte value, so the camera answers 18 and the gain stays at its default 0.
    const auto reply = exchange(set_bytes_request(reg::VGA_GAIN, {0x10, 0x00}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->exception, 18);
    EXPECT_EQ(camera_register(reg::VGA_GAIN), 0u);
}

TEST_F(RegisterExchange, TextWriteRenamesTheCamera) {
    start();
    const std::string name = "bench camera";
    // The name is sent without a NUL. The text reply to name shows it quoted once receive_text has
    // cut off CR, LF and NUL.
    const auto reply = exchange(set_bytes_request(reg::CAMERA_NAME, Bytes(name.begin(), name.end())));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->exception, 0);
    EXPECT_EQ(ask("name\r\n"), "name \"bench camera\"");
}

TEST_F(RegisterExchange, ShortRequestIsAnsweredIncomplete) {
    start();
    // The datagram length of 3 covers only the command and its inner length, so no index arrives;
    // the camera answers 18 and logs the request as short.
    const auto reply = exchange({0x00, 0x00, 0x03, 77, 0x00, 0x04});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->exception, 18);
    EXPECT_EQ(requests().back(), "DATAGRAM 0 short");
}

// The record is read as little-endian words around a name: a type word at 0 (3 for a plain value),
// a NUL-terminated name from 4, then words at 40 to 52. EXPECT_STREQ relies on that NUL lying
// inside the record.
TEST_F(RegisterExchange, AttributeRecordIsFiftySixBytes) {
    start();
    const auto reply = exchange(attribute_request(reg::EXPOSURE_TIME));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->data.size(), 56u);
    EXPECT_EQ(reply->exception, 0);
    EXPECT_EQ(u32_at(reply->data, 0), 3u);  // a plain value
    EXPECT_STREQ(reinterpret_cast<const char*>(&reply->data[4]), "EXPOSURE_TIME");
    EXPECT_EQ(u32_at(reply->data, 40), 1u);  // writable
    EXPECT_EQ(u32_at(reply->data, 44), 1u);
    EXPECT_EQ(u32_at(reply->data, 48), 10'000'000u);
    EXPECT_EQ(u32_at(reply->data, 52), 10'000u);
}

// The default camera has one tap, and the word at 48 is 0. With four taps both 48 and 52 read 2.
// finish comes before the second start because the fixture holds one camera at a time.
TEST_F(RegisterExchange, AttributeOfSingleTapSensorHasTapIndexMaximumZero) {
    start();
    const auto reply = exchange(attribute_request(reg::SENSOR_TAPS_IDX));
    ASSERT_TRUE(reply);
    EXPECT_EQ(u32_at(reply->data, 48), 0u);
    auto config = config_for();
    config.taps = 4;
    finish();
    start(config);
    const auto four = exchange(attribute_request(reg::SENSOR_TAPS_IDX));
    ASSERT_TRUE(four);
    EXPECT_EQ(u32_at(four->data, 48), 2u);
    EXPECT_EQ(u32_at(four->data, 52), 2u);
}

TEST_F(RegisterExchange, AttributeOfMissingEntryIsBadIndex) {
    start();
    const auto reply = exchange(attribute_request(reg::TDI_AF));
    ASSERT_TRUE(reply);
    // Even a missing entry answers a full 56-byte record, all zeros, together with exception 20.
    EXPECT_EQ(reply->data, Bytes(56, 0));
    EXPECT_EQ(reply->exception, 20);
}

// With these colour settings, CFA_TYPE answers Bayer, though the default camera answers it with
// exception 20 in the test above. Matrix coefficient 1 is kept as text and answered at CCM_1_1 +
// 1, and its record type is 6.
TEST_F(RegisterExchange, ColourCameraAnswersItsColourFacts) {
    auto config = config_for();
    config.cfa_phase = 3;
    std::strcpy(config.output_color_space, "XYZ");
    std::strcpy(config.color_correction_matrix[1], "-.25");
    start(config);
    const auto phase = exchange(get_request(reg::CFA_PHASE));
    ASSERT_TRUE(phase);
    EXPECT_EQ(u32_at(phase->data, 0), 3u);
    const auto type = exchange(get_request(reg::CFA_TYPE));
    ASSERT_TRUE(type);
    EXPECT_EQ(type->data, (Bytes{'B', 'a', 'y', 'e', 'r', 0}));
    const auto space = exchange(get_request(reg::CCM_OUTPUT_COLOR_SPACE));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->data, (Bytes{'X', 'Y', 'Z', 0}));
    const auto coefficient = exchange(get_request(reg::CCM_1_1 + 1));
    ASSERT_TRUE(coefficient);
    EXPECT_EQ(coefficient->data, (Bytes{'-', '.', '2', '5', 0}));
    const auto record = exchange(attribute_request(reg::CCM_1_1 + 1));
    ASSERT_TRUE(record);
    EXPECT_EQ(u32_at(record->data, 0), 6u);  // a coefficient text
}

struct Readout_case {
    int taps;
    std::uint32_t origin, pixels, bin;
    // lines is what V_RO_LINES must read after the region and binning writes.
    std::uint32_t lines;
};

TEST_F(RegisterExchange, ReadoutLinesFollowTheRegionBinningAndTaps) {
    const Readout_case cases[] = {
        {1, 0, 480, 1, 480}, {1, 100, 200, 2, 100}, {2, 10, 101, 1, 101},
        {4, 0, 480, 1, 480},                       // whole sensor
        {4, 0, 480, 2, 240},                       // binned
        {4, 200, 100, 1, 120},                     // straddles the middle: band 180..300 about 240
        {4, 300, 100, 1, 200},                     // bottom half: 300..400 and its mirror 80..180
        {4, 10, 50, 1, 100},                       // top half: 10..60 and its mirror 420..470
    };
    for (const auto& c : cases) {
        auto config = config_for();
        config.taps = c.taps;
        start(config);
        // Writes go origin, height, binning in that order, because moving the origin can clamp the
        // height first. Only the arrival of a reply is asserted, since clamping exceptions such as
        // 17 are expected on the way.
        for (auto [index, value] : {std::pair{reg::V_ROI_ORIGIN, c.origin}, std::pair{reg::V_ROI_PIXELS, c.pixels},
                                    std::pair{reg::V_BIN, c.bin}})
            ASSERT_TRUE(exchange(set_request(static_cast<std::uint32_t>(index), value)));
        const auto lines = exchange(get_request(reg::V_RO_LINES));
        ASSERT_TRUE(lines);
        EXPECT_EQ(u32_at(lines->data, 0), c.lines) << c.taps << " taps, " << c.origin << "+" << c.pixels << "/" << c.bin;
        finish();
    }
}

// The value entries follow their index entries: clock index 1 reads 40 000 000, and tap index 0
// reads 1 tap.
TEST_F(RegisterExchange, DerivedEntriesFollowClockAndTaps) {
    auto config = config_for();
    config.taps = 2;
    start(config);
    EXPECT_EQ(camera_register(reg::SENSOR_TAPS_VAL), 2u);
    ASSERT_TRUE(exchange(set_request(reg::CLOCK_SPEED_IDX, 1)));
    EXPECT_EQ(camera_register(reg::CLOCK_SPEED_VAL), 40'000'000u);
    ASSERT_TRUE(exchange(set_request(reg::SENSOR_TAPS_IDX, 0)));
    EXPECT_EQ(camera_register(reg::SENSOR_TAPS_VAL), 1u);
}

// A binning write sets CALC_STATE to 0. Writing 1 starts the calculation, which still reads 1
// straight away with the 200 ms delay configured, and CALC_STATE is read again until it shows 2.
TEST_F(RegisterExchange, CalculationIsDoneAfterTheConfiguredDelay) {
    auto config = config_for();
    config.calc_delay_ms = 200;
    start(config);
    ASSERT_TRUE(exchange(set_request(reg::H_BIN, 2)));
    EXPECT_EQ(camera_register(reg::CALC_STATE), 0u);  // a geometry write asks for a calculation
    ASSERT_TRUE(exchange(set_request(reg::CALC_STATE, 1)));
    const auto early = exchange(get_request(reg::CALC_STATE));
    ASSERT_TRUE(early);
    EXPECT_EQ(u32_at(early->data, 0), 1u);
    EXPECT_TRUE(eventually([&] {
        const auto done = exchange(get_request(reg::CALC_STATE));
        return done && u32_at(done->data, 0) == 2;
    }));
}

// On the 480-line sensor, origin 400 leaves room for only 80 lines, so the height shrinks and the
// write answers 17. A later height of 100 is clamped back to 80, and the reply carries 80.
TEST_F(RegisterExchange, RegionNeverReachesPastTheSensor) {
    start();
    const auto origin = exchange(set_request(reg::V_ROI_ORIGIN, 400));
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->exception, 17);  // the region's height gave way
    EXPECT_EQ(camera_register(reg::V_ROI_PIXELS), 80u);
    const auto pixels = exchange(set_request(reg::V_ROI_PIXELS, 100));
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->exception, 17);
    EXPECT_EQ(u32_at(pixels->data, 0), 80u);
}

// After the reset the gain is back at 0, and the reset register itself reads 0 again.
TEST_F(RegisterExchange, ResetPutsEverySettingBack) {
    start();
    ASSERT_TRUE(exchange(set_request(reg::VGA_GAIN, 77)));
    ASSERT_TRUE(exchange(set_request(reg::CAMERA_RESET, 1)));
    EXPECT_EQ(camera_register(reg::VGA_GAIN), 0u);
    EXPECT_EQ(camera_register(reg::CAMERA_RESET), 0u);
}

TEST_F(RegisterExchange, RequestsAreRecordedAsText) {
    start();
    ASSERT_TRUE(exchange(get_request(reg::H_SIZE)));
    ASSERT_TRUE(exchange(set_request(reg::VGA_GAIN, 12)));
    ASSERT_TRUE(exchange(attribute_request(reg::V_BIN)));
    ASSERT_TRUE(exchange(set_bytes_request(reg::CAMERA_NAME, {'a', 'b'})));
    // Command 79 is not one of the register commands above, and it is logged as CMD with its
    // command and index.
    ASSERT_TRUE(exchange(concat({0x00, 0x00, 0x07, 79, 0x00, 0x04}, le32(0))));
    EXPECT_TRUE(ask("info\r\n"));
    // The log shows numeric indexes (H_SIZE 13, VGA_GAIN 26, V_BIN 16, CAMERA_NAME 5), a byte
    // write as its data count, and text requests verbatim with their CR LF.
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET 13", "SET 26 12", "ATTR 16", "SET 5 bytes 2", "CMD 79 0",
                                                    "info\r\n"}));
}

// The link keeps what nobody read, in order, ahead of later replies.
TEST_F(RegisterExchange, UnreadRepliesStayAheadOfTheNextReply) {
    // The reply to the unread H_SIZE request is still queued, so the exchange for V_SIZE gets 640.
    // The 480 for V_SIZE follows it.
    start();
    send(get_request(reg::H_SIZE));
    const auto first = exchange(get_request(reg::V_SIZE));
    ASSERT_TRUE(first);
    EXPECT_EQ(u32_at(first->data, 0), 640u);
    const auto second = receive_register_reply(link);
    ASSERT_TRUE(second);
    EXPECT_EQ(u32_at(second->data, 0), 480u);
}

TEST_F(RegisterExchange, RequestInPiecesIsAnsweredOnceWhole) {
    start();
    const Bytes request = get_request(reg::V_SIZE);
    // Ten one-byte sends; the camera must wait for all ten before it answers, and answer only
    // once.
    for (std::uint8_t byte : request) send({byte});
    const auto reply = receive_register_reply(link);
    ASSERT_TRUE(reply);
    EXPECT_EQ(u32_at(reply->data, 0), 480u);
}

TEST_F(RegisterExchange, UnpluggedCameraTakesAndGivesNothing) {
    start();
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    const Bytes request = get_request(reg::H_SIZE);
    // Once the camera is unplugged, send accepts 0 bytes and receive returns 0 after its 10 ms
    // wait.
    EXPECT_EQ(kx_sim_legacy_link_send(link, request.data(), static_cast<unsigned>(request.size())), 0u);
    std::uint8_t byte;
    EXPECT_EQ(kx_sim_legacy_link_receive(link, &byte, 1, 10), 0u);
}

}  // namespace
