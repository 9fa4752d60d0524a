// Camera configurations the tests share.
#pragma once

#include <cstring>

#include "sim/camera/camera_config.h"

namespace sim_test {

// Copies at most KX_SIM_TEXT_SIZE - 1 characters and leaves the last byte of the field as it was.
// A shorter text is padded with zero bytes up to that length.
inline void set_text(char (&field)[KX_SIM_TEXT_SIZE], const char* text) {
    std::strncpy(field, text, KX_SIM_TEXT_SIZE - 1);
}

// 1440 x 1080, 12 bits, every optional command and every colour fact.
inline kx_sim_camera_config full_camera() {
    // Starts from the defaults, so every field not set below keeps its default value.
    kx_sim_camera_config config = sim::default_camera_config();
    config.sensor_width = 1440;
    config.sensor_height = 1080;
    config.bit_depth = 12;
    config.pixel_width_nm = 3450;
    config.pixel_height_nm = 3450;
    config.sensor_readout_time = 5000;
    config.features = KX_SIM_FEATURE_COLOR | KX_SIM_FEATURE_EEP | KX_SIM_FEATURE_FPS | KX_SIM_FEATURE_GAIN |
                      KX_SIM_FEATURE_BLKLVL | KX_SIM_FEATURE_POLAR_PHASE;
    set_text(config.color, "bayer");
    set_text(config.polar_phase, "135");
    set_text(config.color_filter_phase, "green_left_of_red");
    set_text(config.output_color_space, "sRGB");
    // Nine floats each. The white balance is diagonal, scaling only the first and last entries,
    // and each row of the correction matrix sums to 1, for example 1.25 - 0.125 - 0.125.
    const float white_balance[9] = {1.5f, 0, 0, 0, 1, 0, 0, 0, 2.25f};
    const float correction[9] = {1.25f, -0.125f, -0.125f, -0.25f, 1.5f, -0.25f, 0, -0.5f, 1.5f};
    std::memcpy(config.white_balance_matrix, white_balance, sizeof white_balance);
    std::memcpy(config.color_correction_matrix, correction, sizeof correction);
    return config;
}

}  // namespace sim_test
