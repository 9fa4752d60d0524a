/*
 * Checks the SHA-1 helper against known digests, then the legacy camera's flash. A two-tap camera
 * starts with a directory of its tap tables and their hashes in flash, while a single-tap camera
 * starts erased. The "tb" commands load a flash page into camera memory ("tb g"), read and write
 * that memory ("tb r", "tb w") and save it back to a page ("tb s"). The Flash fixture reads memory
 * through "tb r" and builds two-tap configurations with a chosen page size, page count and table
 * rows, while kx_sim_legacy_camera_flash_read and kx_sim_legacy_camera_flash_write reach the flash
 * directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>

#include "legacy_link.h"
#include "sim/legacy_camera/sha1.h"

namespace {

using namespace legacy_test;

// Two lowercase hex digits for each digest byte. byte holds the two digits and snprintf's
// terminator.
std::string hex_digest(const std::string& message) {
    const auto digest = sim::legacy::sha1({reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
    std::string text;
    char byte[3];
    for (std::uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

TEST(FactoryHash, Sha1MatchesTheStandardVectors) {
    EXPECT_EQ(hex_digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex_digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex_digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // A million-byte message makes the digest span many blocks.
    EXPECT_EQ(hex_digest(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

class Flash : public Camera_test {
protected:
    // Camera memory bytes through "tb r", 8 or fewer at a time.
    Bytes read_memory(int offset, int count) {
        // At most 8 bytes are read per command, since "tb r 0 9" is refused. A 20-byte read from
        // offset 0 sends "tb r 0 8", "tb r 8 8" and "tb r 10 4". If a reply is missing, the bytes
        // read so far are returned.
        Bytes bytes;
        while (count > 0) {
            const int n = std::min(count, 8);
            char command[32];
            std::snprintf(command, sizeof command, "tb r %x %x", offset, n);
            const auto reply = ask(command);
            EXPECT_TRUE(reply);
            if (!reply) return bytes;
            const auto words = split(*reply);
            // The reply echoes the four words of the request and then gives one hex word for each
            // byte.
            EXPECT_EQ(words.size(), 4u + n) << *reply;
            for (std::size_t i = 4; i < words.size(); ++i)
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(words[i], nullptr, 16)));
            offset += n;
            count -= n;
        }
        return bytes;
    }

    // Splits on single spaces, and a missing space ends the last word at the end of the text. Two
    // spaces in a row give an empty word, while a trailing space adds none.
    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            words.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return words;
    }

    // Two taps give the camera flat tap tables in flash, with 64-byte pages, 8 pages and 5 table
    // rows by default.
    kx_sim_legacy_camera_config two_tap(int page_size = 64, int pages = 8, int rows = 5) {
        auto config = config_for();
        config.taps = 2;
        config.flash_page_size = page_size;
        config.flash_pages = pages;
        config.tap_table_rows = rows;
        return config;
    }
};

// The replies give the page size 0x140 and the page count 0x1c in hex, starting right after the
// seven characters of "tb p s " or "tb p n ". "tb f s" is answered with its echo alone.
TEST_F(Flash, PageSizeAndCountAreHexFromTheEighthCharacter) {
    start(two_tap(0x140, 0x1c));
    EXPECT_EQ(ask("tb f s"), "tb f s");
    EXPECT_EQ(ask("tb p s"), "tb p s 140");
    EXPECT_EQ(ask("tb p n"), "tb p n 1c");
}

TEST_F(Flash, FactoryDirectoryDescribesBothFlatTablesWithTheirHashes) {
    start(two_tap(1024, 4, 5));
    // Layout: byte 0 holds the entry count, and each 28-byte entry holds rows (u16), columns
    // (u16), table offset (u32) and a 20-byte hash, so the tables start at 1 + 2 * 28 = 57. Each
    // table has 5 rows of 3 four-byte columns (mV and then one gain per tap), or 60 bytes, which
    // puts table 1 at 117.
    Bytes flash(57 + 2 * 5 * 3 * 4);
    ASSERT_EQ(kx_sim_legacy_camera_flash_read(camera, 0, flash.data(), static_cast<int>(flash.size())), 1);
    EXPECT_EQ(flash[0], 2);
    // Entry 0: 5 rows, 3 columns, at 57; entry 1 right after table 0.
    EXPECT_EQ(Bytes(flash.begin() + 1, flash.begin() + 9), (Bytes{5, 0, 3, 0, 57, 0, 0, 0}));
    EXPECT_EQ(Bytes(flash.begin() + 29, flash.begin() + 37), (Bytes{5, 0, 3, 0, 117, 0, 0, 0}));
    // The hash: taps, rows, the mV column, then each tap's gains.
    Bytes message = concat(le32(2), le32(5));
    const float mv[5] = {0, 500, 1000, 1500, 2000};
    for (float v : mv) message = concat(message, le32(std::bit_cast<std::uint32_t>(v)));
    // Ten gains, two taps for each of five rows, all 1.0, so both tables share the same hash.
    for (int i = 0; i < 10; ++i) message = concat(message, le32(std::bit_cast<std::uint32_t>(1.0f)));
    const auto hash = sim::legacy::sha1(message);
    EXPECT_EQ(Bytes(flash.begin() + 9, flash.begin() + 29), Bytes(hash.begin(), hash.end()));
    EXPECT_EQ(Bytes(flash.begin() + 37, flash.begin() + 57), Bytes(hash.begin(), hash.end()));
    // Row 1 of table 0: 500 mV, gains 1.0.
    EXPECT_EQ(u32_at(flash, 57 + 12), std::bit_cast<std::uint32_t>(500.0f));
    EXPECT_EQ(u32_at(flash, 57 + 16), std::bit_cast<std::uint32_t>(1.0f));
}

TEST_F(Flash, SingleTapCameraHasErasedFlash) {
    start();
    std::uint8_t count = 0;
    ASSERT_EQ(kx_sim_legacy_camera_flash_read(camera, 0, &count, 1), 1);
    // The entry-count byte reads 0xFF, so no directory was written.
    EXPECT_EQ(count, 0xFF);
}

TEST_F(Flash, PageLoadedIntoMemoryReadsBackThroughTbR) {
    start(two_tap(64, 8));
    Bytes flash(64);
    ASSERT_EQ(kx_sim_legacy_camera_flash_read(camera, 64, flash.data(), 64), 1);
    // "tb g 1" loads page 1, flash bytes 64 to 127, into memory starting at offset 0.
    EXPECT_EQ(ask("tb g 1"), "tb g 1");
    EXPECT_EQ(read_memory(0, 64), flash);
}

TEST_F(Flash, ReadReplyEchoesTheRequestThenOneLowercaseHexByteEach) {
    start(two_tap(64, 8));
    const Bytes bytes = {0x00, 0xAB, 0x0F, 0x10};
    ASSERT_EQ(kx_sim_legacy_camera_flash_write(camera, 0x20, bytes.data(), 4), 1);
    ASSERT_TRUE(ask("tb g 0"));
    // Each byte is given in lowercase hex without leading zeros, so 0x0F reads "f". A count of 0
    // gets only the echo.
    EXPECT_EQ(ask("tb r 20 4"), "tb r 20 4 0 ab f 10");
    EXPECT_EQ(ask("tb r 20 0"), "tb r 20 0");
}

TEST_F(Flash, WrittenPageIsSavedOnlyByTbS) {
    start(two_tap(64, 8));
    ASSERT_TRUE(ask("tb p c"));
    // The reply echoes the offset and gives the number of bytes written.
    EXPECT_EQ(ask("tb w 3e 1 2"), "tb w 3e 2");  // the last two bytes of the page
    EXPECT_EQ(ask("tb w 0 11 22 33 44 55 66 77 88"), "tb w 0 8");
    Bytes flash(64);
    ASSERT_EQ(kx_sim_legacy_camera_flash_read(camera, 5 * 64, flash.data(), 64), 1);
    // The writes changed memory only, so page 5 stays erased until "tb s 5" saves it.
    EXPECT_EQ(flash, Bytes(64, 0xFF));
    EXPECT_EQ(ask("tb s 5"), "tb s 5");
    ASSERT_EQ(kx_sim_legacy_camera_flash_read(camera, 5 * 64, flash.data(), 64), 1);
    Bytes expected(64, 0);
    const Bytes head = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::copy(head.begin(), head.end(), expected.begin());
    expected[62] = 1, expected[63] = 2;
    EXPECT_EQ(flash, expected);
}

TEST_F(Flash, CommandsOutsideThePageOrTheFlashAreRefused) {
    start(two_tap(64, 8));
    // In order: page 8 is past the 8 pages, 0x3c + 8 runs past the 64-byte page, 9 bytes is more
    // than 8, 0x3f + 2 bytes runs past the page end, nine data bytes are too many, 0x100 is not a
    // byte, "zz" is not hex, and "q" and "p x" are unknown.
    for (const char* command : {"tb g 8", "tb s 8", "tb r 3c 8", "tb r 0 9", "tb w 3f 1 2", "tb w 0 1 2 3 4 5 6 7 8 9",
                                "tb w 0 100", "tb r zz 1", "tb q", "tb p x"})
        EXPECT_EQ(ask(command), "tb error") << command;
}

TEST_F(Flash, NewFactoryTableIsLaidOutWithTheOtherOne) {
    start(two_tap(256, 4, 5));
    const float mv[4] = {0, 100, 200, 300};
    const float gains[8] = {1, 1.1f, 1.2f, 1.3f, 0.9f, 0.8f, 0.7f, 0.6f};
    // Sets table 1 to 4 rows for 2 taps. The gains are read tap by tap, so row r of tap t is
    // gains[t * 4 + r]: row 1 gives 1.1 (gains[1]) for tap 1 and 0.8 (gains[5]) for tap 2.
    ASSERT_EQ(kx_sim_legacy_camera_set_tap_table(camera, 1, 4, 2, mv, gains), 1);
    Bytes flash(57 + 5 * 12 + 4 * 12);
    ASSERT_EQ(kx_sim_legacy_camera_flash_read(camera, 0, flash.data(), static_cast<int>(flash.size())), 1);
    // Entry 1 now holds 4 rows but stays at 117, right after the unchanged 5-row table 0.
    EXPECT_EQ(Bytes(flash.begin() + 29, flash.begin() + 37), (Bytes{4, 0, 3, 0, 117, 0, 0, 0}));
    EXPECT_EQ(u32_at(flash, 117 + 12 + 4), std::bit_cast<std::uint32_t>(1.1f));  // row 1, tap 1
    EXPECT_EQ(u32_at(flash, 117 + 12 + 8), std::bit_cast<std::uint32_t>(0.8f));  // row 1, tap 2
    // Table 2 is refused, since the directory holds only the two tables.
    EXPECT_EQ(kx_sim_legacy_camera_set_tap_table(camera, 2, 4, 2, mv, gains), 0);
}

// A page saved with "tb s" outlives the unplug, but camera memory reads 0 after the replug until
// "tb g 7" loads the page again.
TEST_F(Flash, FlashOutlivesUnplugButCameraMemoryDoesNot) {
    start(two_tap(64, 8));
    ASSERT_TRUE(ask("tb w 0 5"));
    ASSERT_TRUE(ask("tb s 7"));
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    EXPECT_EQ(ask("tb r 0 1"), "tb r 0 1 0");
    ASSERT_TRUE(ask("tb g 7"));
    EXPECT_EQ(ask("tb r 0 1"), "tb r 0 1 5");
}

}  // namespace
