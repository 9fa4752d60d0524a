// The pixels a simulated legacy camera sees, so that tests can check every
// pixel of an image after the host has taken it apart.
//
// Ramp: sensor pixel (x, y) of frame f is (y * sensor width + x + f) mod
// 2^bits. Bayer levels: every site holds its colour's level plus f, mod
// 2^bits, so a demosaiced image is flat in each colour. Frames count 1, 2,
// ... from each start. Vertical binning sums the binned rows, clamped to
// 2^bits - 1.
#pragma once

#include <cstdint>

#include "sim/legacy_camera/kx_sim_legacy_camera.h"

namespace sim::legacy {

constexpr std::uint32_t pixel_max(int bits) { return (1u << bits) - 1; }

constexpr std::uint16_t ramp_pixel(std::uint32_t x, std::uint32_t y, std::uint32_t sensor_width,
                                   std::uint32_t frame, int bits) {
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(y) * sensor_width + x + frame) & pixel_max(bits));
}

// Colour element of a Bayer site: 0 blue, 1 green, 2 red (the order of the host's colour samples).
enum Bayer_element : int { bayer_blue = 0, bayer_green = 1, bayer_red = 2 };

// The element at sensor pixel (x, y) of a sensor whose pixel (0, 0) has phase 1 to 4.
constexpr int bayer_element(int phase, std::uint32_t x, std::uint32_t y) {
    constexpr int layout[4][2][2] = {
        {{bayer_red, bayer_green}, {bayer_green, bayer_blue}},
        {{bayer_blue, bayer_green}, {bayer_green, bayer_red}},
        {{bayer_green, bayer_red}, {bayer_blue, bayer_green}},
        {{bayer_green, bayer_blue}, {bayer_red, bayer_green}},
    };
    return layout[phase - 1][y & 1][x & 1];
}

inline std::uint16_t pattern_pixel(const kx_sim_legacy_camera_config& config, std::uint32_t frame, std::uint32_t x,
                                   std::uint32_t y) {
    if (config.pattern == KX_SIM_LEGACY_PATTERN_BAYER_LEVELS && config.cfa_phase >= 1 && config.cfa_phase <= 4) {
        const int level = config.bayer_levels[bayer_element(config.cfa_phase, x, y)];
        return static_cast<std::uint16_t>((static_cast<std::uint32_t>(level) + frame) & pixel_max(config.bit_depth));
    }
    return ramp_pixel(x, y, static_cast<std::uint32_t>(config.sensor_width), frame, config.bit_depth);
}

}  // namespace sim::legacy
