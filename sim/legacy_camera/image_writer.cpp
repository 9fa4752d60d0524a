#include "sim/legacy_camera/image_writer.h"

#include <algorithm>
#include <vector>

#include "sim/legacy_camera/legacy_pattern.h"

namespace sim::legacy {
namespace {

// Puts pixels out in order, as 16-bit words or packed.
class Pixel_sink {
public:
    Pixel_sink(std::span<std::uint8_t> out, bool packed) : at_(out.data()), packed_(packed) {}

    void put(std::uint16_t pixel) {
        if (!packed_) {
            *at_++ = static_cast<std::uint8_t>(pixel);
            *at_++ = static_cast<std::uint8_t>(pixel >> 8);
        } else if (!waiting_) {
            held_ = pixel;
            waiting_ = true;
        } else {
            *at_++ = static_cast<std::uint8_t>(held_ >> 4);
            *at_++ = static_cast<std::uint8_t>((held_ & 0xF) | (pixel & 0xF) << 4);
            *at_++ = static_cast<std::uint8_t>(pixel >> 4);
            waiting_ = false;
        }
    }

private:
    std::uint8_t* at_;
    bool packed_;
    bool waiting_ = false;
    std::uint16_t held_ = 0;
};

// Image line i in reading order (left to right), binned.
void image_line(const kx_sim_legacy_camera_config& config, const Image_format& format, std::uint32_t frame,
                std::uint32_t i, std::vector<std::uint16_t>& line) {
    const std::uint32_t max = pixel_max(config.bit_depth);
    const std::int64_t first = format.readout.first_sensor_line(i);
    const int step = format.readout.step(i);
    std::vector<std::uint32_t> sums(format.width, 0);
    for (std::uint32_t b = 0; b < format.readout.bin; ++b) {
        const auto y = static_cast<std::uint32_t>(first + std::int64_t{step} * b);
        for (std::uint32_t x = 0; x < format.width; ++x) sums[x] += pattern_pixel(config, frame, x, y);
    }
    for (std::uint32_t x = 0; x < format.width; ++x) line[x] = static_cast<std::uint16_t>(std::min(sums[x], max));
}

}  // namespace

void write_image(const kx_sim_legacy_camera_config& config, const Image_format& format, std::uint32_t frame,
                 std::span<std::uint8_t> out) {
    Pixel_sink sink(out, format.packed);
    const std::uint32_t w = format.width, h = format.readout.lines;
    std::vector<std::uint16_t> top(w), bottom(w);
    if (format.taps == 4) {
        for (std::uint32_t r = 0; r < h / 2; ++r) {
            image_line(config, format, frame, r, top);
            image_line(config, format, frame, h - 1 - r, bottom);
            for (std::uint32_t i = 0; i < w / 2; ++i) {
                sink.put(top[i]);
                sink.put(top[w - 1 - i]);
                sink.put(bottom[i]);
                sink.put(bottom[w - 1 - i]);
            }
        }
        return;
    }
    for (std::uint32_t r = 0; r < h; ++r) {
        image_line(config, format, frame, r, top);
        if (format.taps == 1) {
            for (std::uint16_t pixel : top) sink.put(pixel);
            continue;
        }
        for (std::uint32_t i = 0; i < w / 2; ++i) {
            sink.put(top[i]);
            sink.put(top[w - 1 - i]);
        }
    }
}

}  // namespace sim::legacy
