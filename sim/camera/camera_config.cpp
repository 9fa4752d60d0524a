/*
 * Builds the default simulated-camera configuration and gives the first reason a configuration
 * cannot make a camera.
 */
#include "sim/camera/camera_config.h"

#include <cstring>

namespace sim {
namespace {

// Copies at most KX_SIM_TEXT_SIZE - 1 characters and always ends the field with a NUL, so longer
// text is cut short.
void copy_text(char (&field)[KX_SIM_TEXT_SIZE], const char* text) {
    std::strncpy(field, text, KX_SIM_TEXT_SIZE - 1);
    field[KX_SIM_TEXT_SIZE - 1] = '\0';
}

// A field filled from outside may lack a NUL; only a field that has one can be read as a C string.
bool terminated(const char (&field)[KX_SIM_TEXT_SIZE]) {
    return std::memchr(field, '\0', KX_SIM_TEXT_SIZE) != nullptr;
}

}  // namespace

kx_sim_camera_config default_camera_config() {
    kx_sim_camera_config config{};
    copy_text(config.id, "SIM0001");
    copy_text(config.serial_number, "SN0001");
    copy_text(config.model, "VN-SIM-4M");
    copy_text(config.name, "simulated camera");
    copy_text(config.firmware_version, "1.0.0");
    config.sensor_width = 2048;
    config.sensor_height = 2048;
    config.bit_depth = 16;
    config.pixel_width_nm = 5500;
    config.pixel_height_nm = 5500;
    config.sensor_readout_time = 10000;
    config.onboard_buffer_frames = 4;
    config.bus_speed = 4;
    copy_text(config.color, "none");
    copy_text(config.polar_phase, "0");
    // i takes 0, 4 and 8, the diagonal of a row-major 3 x 3 matrix, so both matrices start as the
    // identity.
    for (int i = 0; i < 9; i += 4) {
        config.white_balance_matrix[i] = 1.0f;
        config.color_correction_matrix[i] = 1.0f;
    }
    return config;
}

// The checks run in order and the first that fails gives the message.
std::string config_problem(const kx_sim_camera_config& config) {
    for (const auto* field : {&config.id, &config.serial_number, &config.model, &config.name,
                              &config.firmware_version, &config.color, &config.polar_phase,
                              &config.color_filter_phase, &config.output_color_space}) {
        if (!terminated(*field)) return "a text field has no terminating NUL";
    }
    // A width of 2048 passes; 2050 fails, since 2050 % 4 is 2.
    if (config.sensor_width < 4 || config.sensor_width % 4 != 0 || config.sensor_height < 1)
        return "sensor width must be a positive multiple of 4 and height positive";
    // The product is taken in 64 bits. The default 2048 x 2048 is 4,194,304 pixels, far below
    // 268,435,456.
    if (static_cast<long long>(config.sensor_width) * config.sensor_height > (1LL << 28))
        return "sensor larger than 2^28 pixels";
    if (config.bit_depth < 8 || config.bit_depth > 16) return "bit depth must be 8 to 16";
    if (config.packed_12bit && config.bit_depth != 12) return "12-bit packing needs bit depth 12";
    // Written as a negation, so NaN is rejected as well as negative rates.
    if (!(config.frame_rate >= 0)) return "frame rate must be 0 or positive";
    if (config.frame_rate > 0 && config.onboard_buffer_frames < 1)
        return "a camera with a frame rate needs an on-board buffer of at least one frame";
    return {};
}

}  // namespace sim
