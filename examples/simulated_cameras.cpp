/*
 * Creates and plugs the simulated cameras listed in models, each from the simulator's default
 * configuration with that model's fields written over it. Each camera that plugs is returned with
 * its serial number; a camera that fails to be created or plugged is reported with the reason text
 * and destroyed. unplug_simulated_cameras destroys every camera in the list it is given.
 */
#include "simulated_cameras.h"

#include <cstdio>

namespace {

// features holds KX_SIM_FEATURE_* bits, and color is the sensor kind as text ("none" or "bayer").
struct Model {
    const char* id;
    const char* serial_number;
    int width, height, bit_depth;
    bool packed;
    unsigned features;
    const char* color;
};

const Model models[] = {
    {"SIM0001", "SN-DEMO-1", 1440, 1080, 12, true, KX_SIM_FEATURE_GAIN | KX_SIM_FEATURE_BLKLVL | KX_SIM_FEATURE_EEP,
     "none"},
    {"SIM0002", "SN-DEMO-2", 2048, 2048, 16, false, KX_SIM_FEATURE_COLOR | KX_SIM_FEATURE_FPS, "bayer"},
};

kx_sim_camera_config config_of(const Model& model)
{
    kx_sim_camera_config config;
    // Defaults come first, so every field not written below keeps the simulator's value.
    kx_sim_camera_default_config(&config);
    // snprintf with "%s" cuts to the field's size and always terminates.
    std::snprintf(config.id, sizeof config.id, "%s", model.id);
    std::snprintf(config.serial_number, sizeof config.serial_number, "%s", model.serial_number);
    config.sensor_width = model.width;
    config.sensor_height = model.height;
    config.bit_depth = model.bit_depth;
    config.packed_12bit = model.packed;
    config.features = model.features;
    std::snprintf(config.color, sizeof config.color, "%s", model.color);
    std::snprintf(config.color_filter_phase, sizeof config.color_filter_phase, "red");
    std::snprintf(config.output_color_space, sizeof config.output_color_space, "sRGB");
    // Row-major 3 x 3, nine values each, which matches the loop bound of 9.
    const float white_balance[] = {1.9f, 0, 0, 0, 1, 0, 0, 0, 1.6f};
    const float correction[] = {1.6f, -0.4f, -0.2f, -0.3f, 1.5f, -0.2f, 0, -0.6f, 1.6f};
    for (int i = 0; i < 9; ++i) {
        config.white_balance_matrix[i] = white_balance[i];
        config.color_correction_matrix[i] = correction[i];
    }
    config.frame_rate = 10;
    return config;
}

}  // namespace

std::vector<Simulated_camera> plug_simulated_cameras()
{
    std::vector<Simulated_camera> cameras;
    for (const Model& model : models) {
        kx_sim_camera_config config = config_of(model);
        // Zeroed so the failure message prints an empty reason when nothing writes one, as on a
        // failed plug.
        char reason[256] = {};
        kx_sim_camera* camera = kx_sim_camera_create(&config, reason, sizeof reason);
        // Plugging is tried only on a created camera; a camera that was created but failed to plug
        // is destroyed in the else branch.
        if (camera && kx_sim_camera_plug(camera)) {
            std::printf("  plugged simulated camera %s\n", model.serial_number);
            cameras.push_back({model.serial_number, camera});
        } else {
            std::printf("  cannot plug simulated camera %s: %s\n", model.serial_number, reason);
            kx_sim_camera_destroy(camera);
        }
    }
    return cameras;
}

void unplug_simulated_cameras(const std::vector<Simulated_camera>& cameras)
{
    // The vector still holds the pointers afterwards, and they must not be used again.
    for (const Simulated_camera& simulated : cameras)
        kx_sim_camera_destroy(simulated.camera);
}
