/*
 * Renders one frame into the bytes the camera sends. Line_maker builds each image line from the
 * sensor pattern; when binning, it sums several sensor lines and clamps the result to pixel_max.
 * write_image asks for lines in the order the taps read them out and interleaves their pixels, and
 * emit either copies them as 16-bit values or packs two pixels into three bytes.
 */
#include "sim/legacy_camera/image_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "sim/legacy_camera/legacy_pattern.h"

namespace sim::legacy {
namespace {

static_assert(std::endian::native == std::endian::little, "16-bit pixels are written in the host's order");

// Image line i in reading order (left to right), binned.
class Line_maker {
public:
    Line_maker(const kx_sim_legacy_camera_config& config, const Image_format& format, std::uint32_t frame)
        : config_(config), format_(format), frame_(frame), sums_(format.width) {}

    void make(std::uint32_t i, std::uint16_t* line) {
        const std::int64_t first = format_.readout.first_sensor_line(i);
        if (format_.readout.bin == 1) {
            sensor_line(static_cast<std::uint32_t>(first), line);
            return;
        }
        const int step = format_.readout.step(i);
        std::fill(sums_.begin(), sums_.end(), 0u);
        std::vector<std::uint16_t> one(format_.width);
        // Binned sensor lines lie step apart, starting from first. With bin 2, values 3000 and
        // 2000 sum to 5000, which is then clamped to pixel_max if pixel_max is lower.
        for (std::uint32_t b = 0; b < format_.readout.bin; ++b) {
            sensor_line(static_cast<std::uint32_t>(first + std::int64_t{step} * b), one.data());
            for (std::uint32_t x = 0; x < format_.width; ++x) sums_[x] += one[x];
        }
        const std::uint32_t max = pixel_max(config_.bit_depth);
        for (std::uint32_t x = 0; x < format_.width; ++x) line[x] = static_cast<std::uint16_t>(std::min(sums_[x], max));
    }

private:
    void sensor_line(std::uint32_t y, std::uint16_t* line) const {
        const std::uint32_t w = format_.width;
        // Bayer levels with a nonzero CFA phase repeat just two pattern values, one for even
        // columns and one for odd columns.
        if (config_.pattern == KX_SIM_LEGACY_PATTERN_BAYER_LEVELS && config_.cfa_phase != 0) {
            const std::uint16_t even = pattern_pixel(config_, frame_, 0, y), odd = pattern_pixel(config_, frame_, 1, y);
            for (std::uint32_t x = 0; x < w; ++x) line[x] = x & 1 ? odd : even;
            return;
        }
        const std::uint32_t base = ramp_pixel(0, y, w, frame_, 16);
        const std::uint32_t mask = pixel_max(config_.bit_depth);
        // Other patterns form a ramp: the line's first value plus x, ANDed with pixel_max.
        for (std::uint32_t x = 0; x < w; ++x) line[x] = static_cast<std::uint16_t>((base + x) & mask);
    }

    const kx_sim_legacy_camera_config& config_;
    const Image_format& format_;
    const std::uint32_t frame_;
    std::vector<std::uint32_t> sums_;
};

// Pixels in sending order, two in three bytes.
void pack(const std::uint16_t* pixels, std::size_t count, std::uint8_t* out) {
    // Each pixel's upper eight bits take a byte of their own, and the middle byte holds both low
    // nibbles: 0xABC and 0x123 give AB 3C 12.
    for (std::size_t k = 0; k + 1 < count; k += 2) {
        const std::uint16_t p0 = pixels[k], p1 = pixels[k + 1];
        *out++ = static_cast<std::uint8_t>(p0 >> 4);
        *out++ = static_cast<std::uint8_t>((p0 & 0xF) | (p1 & 0xF) << 4);
        *out++ = static_cast<std::uint8_t>(p1 >> 4);
    }
}

}  // namespace

void write_image(const kx_sim_legacy_camera_config& config, const Image_format& format, std::uint32_t frame,
                 std::span<std::uint8_t> out) {
    const std::uint32_t w = format.width, h = format.readout.lines;
    Line_maker lines(config, format, frame);
    std::vector<std::uint16_t> top(w), bottom(w), sent(format.taps == 4 ? 2 * std::size_t{w} : w);
    std::uint8_t* at = out.data();
    // One chunk of sending order: a line, or with 4 taps a pair of lines.
    auto emit = [&](std::size_t count) {
        if (format.packed) {
            pack(sent.data(), count, at);
            at += count / 2 * 3;
        } else {
            std::memcpy(at, sent.data(), count * 2);
            at += count * 2;
        }
    };
    if (format.taps == 4) {
        // Four taps read the top and bottom halves toward the middle: each chunk pairs line r with
        // line h-1-r. With width 4, a chunk is sent as top0 top3 bottom0 bottom3 top1 top2 bottom1
        // bottom2.
        for (std::uint32_t r = 0; r < h / 2; ++r) {
            lines.make(r, top.data());
            lines.make(h - 1 - r, bottom.data());
            for (std::uint32_t i = 0; i < w / 2; ++i) {
                sent[4 * i] = top[i];
                sent[4 * i + 1] = top[w - 1 - i];
                sent[4 * i + 2] = bottom[i];
                sent[4 * i + 3] = bottom[w - 1 - i];
            }
            emit(sent.size());
        }
        // An odd height leaves the middle line, which is sent alone in plain left-to-right order.
        if (h % 2) {
            lines.make(h / 2, sent.data());
            emit(w);
        }
        return;
    }
    for (std::uint32_t r = 0; r < h; ++r) {
        lines.make(r, format.taps == 1 ? sent.data() : top.data());
        // Two taps read each line from both ends inward, so width 4 is sent as 0 3 1 2; one tap
        // sends the line as made.
        for (std::uint32_t i = 0; format.taps == 2 && i < w / 2; ++i) {
            sent[2 * i] = top[i];
            sent[2 * i + 1] = top[w - 1 - i];
        }
        emit(sent.size());
    }
}

}  // namespace sim::legacy
