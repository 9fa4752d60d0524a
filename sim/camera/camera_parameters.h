// The simulated camera's settings and its answers to the parameter commands.
//
// A bare command word reads a setting; the word followed by values sets it,
// answering "Success"; "<word>.min" and "<word>.max" read its range. Every
// refusal is answered with one of the camera's own error texts (replies.h).
// Not thread-safe: the camera that owns it serialises the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "sim/camera/command_text.h"
#include "sim/camera/frame_stream.h"
#include "sim/camera/kx_sim_camera_config.h"
#include "sim/camera/roi_rules.h"

namespace sim {

class Camera_parameters {
public:
    explicit Camera_parameters(const kx_sim_camera_config& config);
    // Its command table points back at it.
    Camera_parameters(const Camera_parameters&) = delete;
    Camera_parameters& operator=(const Camera_parameters&) = delete;

    // The reply to any command but the acquisition commands; running: the camera is armed.
    std::string answer(const Command_text& command, bool running);

    Frame_shape frame_shape() const;
    std::int64_t frames_per_start() const { return nframes_.value; }  // 0: until "stop"
    bool triggered() const { return trigger_mode_ != "none"; }       // frames wait for "start"

private:
    struct Integer_setting {
        std::int64_t value, min, max;
        bool fixed_while_running;
    };
    struct Range {
        std::string min, max;
    };
    using Handler = std::function<std::string(const Command_text&, bool running)>;
    using Check = std::function<std::string_view(std::int64_t)>;

    void add_identity();
    void add_geometry();
    void add_acquisition();
    void add_switches();
    void add_colour_facts();
    void add_optional_features();

    void add_read_only(const std::string& word, std::function<std::string()> value);
    void add_integer(const std::string& word, Integer_setting& setting, Check check = {});
    static Handler integer_handler(Integer_setting& setting, Check check);
    static Handler switch_handler(bool& on);
    void add_text_length_range(const std::string& word);
    bool has(unsigned feature) const { return (config_.features & feature) != 0; }

    std::string roi_command(const Command_text& command, bool running);
    std::string hwtrig_command(const Command_text& command, bool running);
    std::string name_command(const Command_text& command);
    std::string eep_status(bool running) const;
    std::string discover() const;

    kx_sim_camera_config config_;
    std::map<std::string, Handler, std::less<>> commands_;
    std::map<std::string, std::function<Range()>, std::less<>> ranges_;

    std::string name_;
    bool name_unlocked_ = false;
    Roi roi_;
    Integer_setting exposure_{10000, 0, 10'000'000, false};
    Integer_setting hbin_{1, 1, 4, true};
    Integer_setting vbin_{1, 1, 4, true};
    Integer_setting nframes_{0, 0, 1'000'000, true};
    Integer_setting gain_{0, 0, 48, false};
    Integer_setting black_level_{100, 0, 4095, false};
    Integer_setting hot_pixel_threshold_{100, 0, 4095, false};
    Integer_setting data_rate_{50, 30, 50, true};
    std::string trigger_mode_ = "none";
    std::string trigger_polarity_ = "hi";
    bool led_on_ = true;
    bool eep_on_ = false;
    bool hot_pixel_correction_on_ = false;
};

}  // namespace sim
