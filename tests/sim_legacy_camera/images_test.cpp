/*
 * Drives the legacy camera's image path: registers written through exchange, acquisition started
 * by setting CAMERA_STATE to 2 and stopped by 0, and images taken from the link with
 * kx_sim_legacy_link_wait_image followed by kx_sim_legacy_link_read_image. samples turns the wire
 * bytes into pixels in reading order, lines puts each tap's pixels back into image lines, and
 * expect_pattern compares every pixel with kx_sim_legacy_pattern_pixel for the sensor line the
 * image line came from. The tests cover each interface, tap count and packing, frame counting,
 * regions and binning (including the mirrored reads of four taps), Bayer levels, frame limits,
 * software and hardware triggers, stalls, stops, dropped images, interrupted waits, short buffers
 * and an unplug in the middle of an image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>

#include "legacy_link.h"
#include "sim/legacy_camera/register_index.h"
#include "tests/support/eventually.h"

namespace {

using namespace legacy_test;
namespace reg = sim::legacy::reg;

struct Image {
    // Filled first by the wait and then again by the read, which reports the bytes it actually
    // gave.
    kx_sim_legacy_image_info info{};
    Bytes bytes;
};

// The pixels in reading order from the wire: 16-bit words, or unpacked from 12 bits.
std::vector<std::uint16_t> samples(const Image& image) {
    std::vector<std::uint16_t> out;
    // Three packed bytes hold two 12-bit pixels. For the bytes AB 12 CD, the first pixel is 0xAB0
    // | 0x2 = 0xAB2 and the second 0xCD0 | 0x1 = 0xCD1. A trailing group shorter than three bytes
    // is ignored.
    if (image.info.packed) {
        for (std::size_t i = 0; i + 2 < image.bytes.size(); i += 3) {
            const std::uint8_t b0 = image.bytes[i], b1 = image.bytes[i + 1], b2 = image.bytes[i + 2];
            out.push_back(static_cast<std::uint16_t>(b0 << 4 | (b1 & 0xF)));
            out.push_back(static_cast<std::uint16_t>(b2 << 4 | b1 >> 4));
        }
    } else {
        // Unpacked pixels are little-endian 16-bit words. An odd last byte is ignored.
        for (std::size_t i = 0; i + 1 < image.bytes.size(); i += 2)
            out.push_back(static_cast<std::uint16_t>(image.bytes[i] | image.bytes[i + 1] << 8));
    }
    return out;
}

// The image as lines of pixels, the taps put back in their places.
std::vector<std::vector<std::uint16_t>> lines(const Image& image) {
    const std::uint32_t w = image.info.width, h = image.info.height;
    const auto s = samples(image);
    std::vector<std::vector<std::uint16_t>> out(h, std::vector<std::uint16_t>(w));
    std::size_t k = 0;
    // With four taps, each step takes one pixel from each corner, moving inward: top line from the
    // left, top line from the right, bottom line from the left, bottom line from the right. Lines
    // r and h - 1 - r fill together.
    if (image.info.taps == 4) {
        for (std::uint32_t r = 0; r < h / 2; ++r)
            for (std::uint32_t i = 0; i < w / 2; ++i) {
                out[r][i] = s[k++];
                out[r][w - 1 - i] = s[k++];
                out[h - 1 - r][i] = s[k++];
                out[h - 1 - r][w - 1 - i] = s[k++];
            }
    } else {
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t i = 0; i < (image.info.taps == 2 ? w / 2 : w); ++i) {
                if (image.info.taps == 1) {
                    out[y][i] = s[k++];
                } else {
                    out[y][i] = s[k++];
                    out[y][w - 1 - i] = s[k++];
                }
            }
    }
    return out;
}

class Images : public Camera_test {
protected:
    // A 64 x 32 sensor keeps each image small enough to check every pixel.
    kx_sim_legacy_camera_config small(int interface_type = KX_SIM_LEGACY_USB) {
        auto config = config_for(interface_type);
        config.sensor_width = 64;
        config.sensor_height = 32;
        return config;
    }

    // A failing ASSERT here returns only from write, so the calling test runs on.
    void write(int index, std::uint32_t value) { ASSERT_TRUE(exchange(set_request(static_cast<std::uint32_t>(index), value))); }

    std::optional<Image> take(unsigned timeout_ms = 20000) {
        Image image;
        // Any outcome other than READY gives no image. The buffer is then sized from the bytes the
        // wait announced.
        if (kx_sim_legacy_link_wait_image(link, timeout_ms, &image.info) != KX_SIM_LEGACY_IMAGE_READY) return std::nullopt;
        image.bytes.resize(image.info.bytes);
        const int outcome = kx_sim_legacy_link_read_image(link, image.bytes.data(), image.info.bytes, &image.info);
        // A read outcome other than READY is only recorded as a failure, and the image is still
        // returned.
        EXPECT_EQ(outcome, KX_SIM_LEGACY_IMAGE_READY);
        return image;
    }

    // True only for IMAGE_NONE, so an unplugged link or a ready image both count as something.
    bool nothing_within(unsigned ms) {
        kx_sim_legacy_image_info info{};
        return kx_sim_legacy_link_wait_image(link, ms, &info) == KX_SIM_LEGACY_IMAGE_NONE;
    }

    // Every pixel against the pattern, line y being sensor line first_line(y).
    template <class First_line>
    void expect_pattern(const kx_sim_legacy_camera_config& config, const Image& image, First_line first_line) {
        // first_line maps image line y to the sensor line it was read from, so the same check
        // serves full frames and regions.
        const auto got = lines(image);
        for (std::uint32_t y = 0; y < image.info.height; ++y)
            for (std::uint32_t x = 0; x < image.info.width; ++x)
                ASSERT_EQ(got[y][x], kx_sim_legacy_pattern_pixel(&config, image.info.frame, x, first_line(y)))
                    << "x " << x << " y " << y << " frame " << image.info.frame;
    }
};

struct Layout_case {
    const char* what;
    int interface_type, taps, bit_depth;
    bool packed;
};

// finish ends each case's camera before start makes the next one. A packed image takes 3 bytes per
// 2 pixels: 64 * 32 * 3 / 2 = 3072 bytes against 4096 unpacked.
TEST_F(Images, EachReadoutLayoutCarriesThePattern) {
    const Layout_case cases[] = {
        {"USB, 1 tap", KX_SIM_LEGACY_USB, 1, 14, false},
        {"USB, 2 taps", KX_SIM_LEGACY_USB, 2, 14, false},
        {"frame grabber, 4 taps", KX_SIM_LEGACY_FRAMEGRABBER, 4, 16, false},
        {"Ethernet, 1 tap", KX_SIM_LEGACY_ETHERNET, 1, 14, false},
        {"Ethernet, 2 taps", KX_SIM_LEGACY_ETHERNET, 2, 12, true},
        {"Ethernet, 4 taps", KX_SIM_LEGACY_ETHERNET, 4, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto config = small(c.interface_type);
        config.taps = c.taps;
        config.bit_depth = c.bit_depth;
        start(config);
        write(reg::CAMERA_STATE, 2);
        const auto image = take();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->info.frame, 1u);
        EXPECT_EQ(image->info.width, 64u);
        EXPECT_EQ(image->info.height, 32u);
        EXPECT_EQ(image->info.taps, static_cast<unsigned>(c.taps));
        EXPECT_EQ(image->info.packed, c.packed ? 1u : 0u);
        EXPECT_EQ(image->bytes.size(), c.packed ? 64u * 32 * 3 / 2 : 64u * 32 * 2);
        expect_pattern(config, *image, [](std::uint32_t y) { return y; });
        finish();
    }
}

TEST_F(Images, FramesCountFromOneAtEachStart) {
    start(small());
    write(reg::CAMERA_STATE, 2);
    for (unsigned frame = 1; frame <= 3; ++frame) {
        const auto image = take();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->info.frame, frame);
    }
    // Stopping and starting again restarts the count, so the next image is frame 1 and carries the
    // pattern for frame 1.
    write(reg::CAMERA_STATE, 0);
    write(reg::CAMERA_STATE, 2);
    const auto image = take();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->info.frame, 1u);
    expect_pattern(small(), *image, [](std::uint32_t y) { return y; });
}

TEST_F(Images, RegionLinesAreBinnedAndClamped) {
    auto config = small();
    config.bit_depth = 10;  // ramp values reach 2047 in 32 lines: the sums clamp
    start(config);
    write(reg::V_ROI_ORIGIN, 4);
    write(reg::V_ROI_PIXELS, 20);
    write(reg::V_BIN, 3);
    write(reg::CAMERA_STATE, 2);
    const auto image = take();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->info.height, 6u);
    const auto got = lines(*image);
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            unsigned sum = 0;
            for (std::uint32_t b = 0; b < 3; ++b) sum += kx_sim_legacy_pattern_pixel(&config, 1, x, 4 + 3 * y + b);
            ASSERT_EQ(got[y][x], std::min(sum, 1023u)) << x << "," << y;
        }
}

// Both halves skip to the region or its mirror, whichever is nearer their
// edge, and read as many lines as the region holds, never past the middle.
TEST_F(Images, FourTapRegionReadsTheRegionAndItsMirror) {
    struct Case {
        const char* what;
        std::uint32_t origin, pixels;
        std::uint32_t top, bottom, lines;  // sensor lines of the image's two halves
    } cases[] = {
        {"below the middle", 18, 6, 8, 24, 12},
        {"above the middle", 4, 6, 4, 28, 12},
        {"across the middle", 12, 10, 10, 22, 12},
        {"ending at the middle", 10, 6, 10, 22, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto config = small();
        config.taps = 4;
        start(config);
        write(reg::V_ROI_ORIGIN, c.origin);
        write(reg::V_ROI_PIXELS, c.pixels);
        write(reg::CAMERA_STATE, 2);
        const auto image = take();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->info.height, c.lines);
        // V_RO_LINES reports the same line count as the image.
        EXPECT_EQ(camera_register(reg::V_RO_LINES), c.lines);
        // Image lines below lines / 2 come from top onward, and the rest count back from bottom.
        expect_pattern(config, *image,
                       [&](std::uint32_t y) { return y < c.lines / 2 ? c.top + y : c.bottom - c.lines + y; });
        finish();
    }
}

TEST_F(Images, FourTapBinningGoesFromBothEdgesTowardsTheMiddle) {
    auto config = small();
    config.taps = 4;
    config.sensor_height = 36;
    start(config);
    write(reg::V_BIN, 4);  // 18 lines a half: 4 image lines each, the middle 2 of each half unread
    write(reg::CAMERA_STATE, 2);
    const auto image = take();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->info.height, 8u);
    const auto got = lines(*image);
    for (std::uint32_t y = 0; y < 8; ++y) {
        const std::uint32_t first = y < 4 ? 4 * y : 35 - 4 * (7 - y) - 3;
        unsigned sum = 0;
        for (std::uint32_t b = 0; b < 4; ++b) sum += kx_sim_legacy_pattern_pixel(&config, 1, 5, first + b);
        // Only column 5 is checked. 16383 is the largest 14-bit value.
        EXPECT_EQ(got[y][5], std::min(sum, 16383u)) << y;
    }
}

TEST_F(Images, BayerLevelsFollowEachPhase) {
    for (int phase = 1; phase <= 4; ++phase) {
        SCOPED_TRACE(phase);
        auto config = small();
        config.cfa_phase = phase;
        config.pattern = KX_SIM_LEGACY_PATTERN_BAYER_LEVELS;
        start(config);
        write(reg::CAMERA_STATE, 2);
        const auto image = take();
        ASSERT_TRUE(image);
        const auto got = lines(*image);
        // The 2 x 2 block at (0, 0): red, green, green, blue for phase 1, and so on.
        const int layout[4][4] = {{3000, 2000, 2000, 1000}, {1000, 2000, 2000, 3000}, {2000, 3000, 1000, 2000},
                                  {2000, 1000, 3000, 2000}};
        const auto& block = layout[phase - 1];
        EXPECT_EQ(got[0][0], block[0] + 1);
        EXPECT_EQ(got[0][1], block[1] + 1);
        EXPECT_EQ(got[1][0], block[2] + 1);
        EXPECT_EQ(got[1][1], block[3] + 1);
        EXPECT_EQ(got[10][20], got[0][0]);
        EXPECT_EQ(got[11][21], got[1][1]);
        finish();
    }
}

TEST_F(Images, FrameCountEndsTheImages) {
    start(small());
    // FRAME_COUNT 2 limits the run to two images, and CURRENT_FRAME then reads 2.
    write(reg::FRAME_COUNT, 2);
    write(reg::CAMERA_STATE, 2);
    ASSERT_TRUE(take());
    ASSERT_TRUE(take());
    EXPECT_TRUE(nothing_within(200));
    EXPECT_EQ(camera_register(reg::CURRENT_FRAME), 2u);
}

TEST_F(Images, SoftwareTriggerMakesOneImageEach) {
    start(small());
    // TRIGGER_STATE 1 holds images until a software trigger. Each SW_TRIG write yields one image
    // and the register reads back 0 afterwards.
    write(reg::TRIGGER_STATE, 1);
    write(reg::CAMERA_STATE, 2);
    EXPECT_TRUE(nothing_within(200));
    write(reg::SW_TRIG, 1);
    const auto first = take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->info.frame, 1u);
    EXPECT_TRUE(nothing_within(100));
    EXPECT_EQ(camera_register(reg::SW_TRIG), 0u);
    // With no hardware input switched on, a hardware trigger yields nothing.
    kx_sim_legacy_camera_trigger(camera);  // no hardware input is on
    EXPECT_TRUE(nothing_within(100));
    write(reg::SW_TRIG, 1);
    ASSERT_TRUE(take());
}

TEST_F(Images, HardwareTriggerNeedsAnInputOnAndSoftwareOff) {
    start(small());
    // The commands end in CRLF and the replies echo them without it.
    ASSERT_EQ(ask("trig sw off\r\n"), "trig sw off");
    ASSERT_EQ(ask("trig a on\r\n"), "trig a on");
    write(reg::CAMERA_STATE, 2);
    EXPECT_TRUE(nothing_within(200));
    // While "trig sw off" is set, an SW_TRIG write is ignored and only the hardware trigger yields
    // an image.
    write(reg::SW_TRIG, 1);
    EXPECT_TRUE(nothing_within(100));
    ASSERT_EQ(kx_sim_legacy_camera_trigger(camera), 1);
    ASSERT_TRUE(take());
    ASSERT_EQ(ask("trig sw on\r\n"), "trig sw on");  // free-running again
    ASSERT_TRUE(take());
}

// The SW_TRIG write comes before CAMERA_STATE 2 and must not carry over into the run.
TEST_F(Images, TriggerMadeBeforeTheStartIsNotKept) {
    start(small());
    write(reg::TRIGGER_STATE, 1);
    write(reg::SW_TRIG, 1);
    write(reg::CAMERA_STATE, 2);
    EXPECT_TRUE(nothing_within(200));
}

TEST_F(Images, StalledCameraMakesNothingUntilReleased) {
    start(small());
    ASSERT_EQ(kx_sim_legacy_camera_stall_images(camera, 1), 1);
    write(reg::CAMERA_STATE, 2);
    EXPECT_TRUE(nothing_within(300));
    ASSERT_EQ(kx_sim_legacy_camera_stall_images(camera, 0), 1);
    ASSERT_TRUE(take());
}

// Stopping drops the three or more images already made but not read.
TEST_F(Images, StopDropsTheImagesHeld) {
    start(small());
    write(reg::CAMERA_STATE, 2);
    ASSERT_TRUE(eventually([&] { return kx_sim_legacy_camera_images_made(camera) >= 3; }));
    write(reg::CAMERA_STATE, 0);
    EXPECT_TRUE(nothing_within(100));
}

// With no frame_rate, the camera keeps pace with the reader: ten images in a row, numbered 1 to
// 10, and none dropped.
TEST_F(Images, CameraAsFastAsItIsReadDropsNothing) {
    start(small());
    write(reg::CAMERA_STATE, 2);
    ASSERT_TRUE(eventually([&] { return kx_sim_legacy_camera_images_made(camera) >= 3; }));
    for (unsigned frame = 1; frame <= 10; ++frame) {
        const auto image = take();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->info.frame, frame);
    }
    EXPECT_EQ(kx_sim_legacy_camera_images_dropped(camera), 0u);
}

// At 500 frames a second, images not read in time are dropped. The frame numbers still rise, but
// skip the dropped frames.
TEST_F(Images, PacedCameraDropsWhatIsNotReadInTime) {
    auto config = small();
    config.frame_rate = 500;
    start(config);
    write(reg::CAMERA_STATE, 2);
    ASSERT_TRUE(eventually([&] { return kx_sim_legacy_camera_images_dropped(camera) >= 2; }));
    std::uint32_t last = 0;
    for (int i = 0; i < 4; ++i) {
        const auto image = take();
        ASSERT_TRUE(image);
        EXPECT_GT(image->info.frame, last);
        last = image->info.frame;
    }
    EXPECT_GT(last, 4u);  // the dropped frames left gaps
}

TEST_F(Images, InterruptEndsAWait) {
    start(small());
    // 99 is a sentinel, so any change shows that the wait has returned.
    std::atomic<int> outcome{99};
    const auto started = std::chrono::steady_clock::now();
    std::thread waiter([&] {
        kx_sim_legacy_image_info info{};
        outcome = kx_sim_legacy_link_wait_image(link, 60000, &info);
    });
    EXPECT_TRUE(eventually([&] {
        kx_sim_legacy_link_interrupt(link);  // the waiter may not be waiting yet: again until it returns
        return outcome != 99;
    }));
    waiter.join();
    EXPECT_EQ(outcome, KX_SIM_LEGACY_IMAGE_NONE);
    // The 60-second wait must end well before its timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(Images, SmallBufferTakesThePartThatFits) {
    start(small());
    write(reg::CAMERA_STATE, 2);
    kx_sim_legacy_image_info info{};
    ASSERT_EQ(kx_sim_legacy_link_wait_image(link, 20000, &info), KX_SIM_LEGACY_IMAGE_READY);
    // The read fills only the 50 bytes asked for, reports 50 in info.bytes and leaves the next
    // byte as it was.
    Bytes buffer(100, 0xEE);
    EXPECT_EQ(kx_sim_legacy_link_read_image(link, buffer.data(), 50, &info), KX_SIM_LEGACY_IMAGE_READY);
    EXPECT_EQ(info.bytes, 50u);
    EXPECT_EQ(buffer[50], 0xEE);
}

struct Heard {
    // Atomic because listeners are called on another thread.
    std::atomic<int> unplugs{0};
};

// Counts only event 2, the unplug.
void count_unplugs(int event, int, void* context) {
    if (event == 2) ++static_cast<Heard*>(context)->unplugs;
}

TEST_F(Images, UnplugInTheMiddleOfAnImageCutsItAndLeavesTheBus) {
    start(small());
    Heard heard;
    const int listener = kx_sim_legacy_link_listen(KX_SIM_LEGACY_USB, count_unplugs, &heard);
    ASSERT_GT(listener, 0);
    // The next image is cut after 1000 bytes. The read returns IMAGE_CUT with 1000 bytes, the link
    // reports unplugged, a zero-timeout wait returns IMAGE_UNPLUGGED at once, and the listener
    // hears exactly one unplug.
    ASSERT_EQ(kx_sim_legacy_camera_unplug_in_next_image(camera, 1000), 1);
    write(reg::CAMERA_STATE, 2);
    kx_sim_legacy_image_info info{};
    ASSERT_EQ(kx_sim_legacy_link_wait_image(link, 20000, &info), KX_SIM_LEGACY_IMAGE_READY);
    Bytes buffer(info.bytes);
    EXPECT_EQ(kx_sim_legacy_link_read_image(link, buffer.data(), info.bytes, &info), KX_SIM_LEGACY_IMAGE_CUT);
    EXPECT_EQ(info.bytes, 1000u);
    EXPECT_EQ(kx_sim_legacy_link_plugged(link), 0);
    EXPECT_EQ(kx_sim_legacy_link_wait_image(link, 0, &info), KX_SIM_LEGACY_IMAGE_UNPLUGGED);
    EXPECT_TRUE(eventually([&] { return heard.unplugs == 1; }));
    kx_sim_legacy_link_unlisten(listener);
}

}  // namespace
