/*
 * Answers a camera's text commands from the settings built from its configuration. The constructor
 * fills commands_, which maps a command word to its handler, and ranges_, which maps a word to its
 * minimum and maximum. The add_ methods register the commands for each group of settings, and
 * optional ones are registered only when the configuration has their feature. answer tries the
 * exact word first and then a ".min" or ".max" suffix. Handlers capture this or references to
 * members, so they always act on the object that built them.
 */
#include "sim/camera/camera_parameters.h"

#include <utility>

#include "sim/camera/replies.h"

namespace sim {
namespace {

constexpr std::string_view min_suffix = ".min";
constexpr std::string_view max_suffix = ".max";

std::string text(std::string_view view) { return std::string(view); }

// Puts a space before every word except the first.
void append_word(std::string& out, std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
}

// Space-separated texts of the values.
template <typename Values, typename Format>
std::string join(const Values& values, Format format) {
    std::string out;
    for (const auto value : values) append_word(out, format(value));
    return out;
}

std::string join(const std::initializer_list<std::int64_t>& values) { return join(values, format_integer); }

std::string matrix_text(const float (&matrix)[9]) { return join(matrix, format_float); }

}  // namespace

// The region starts as the whole sensor, from 0,0 to the last column and row.
Camera_parameters::Camera_parameters(const kx_sim_camera_config& config)
    : config_(config), name_(config.name), roi_{0, 0, config.sensor_width - 1, config.sensor_height - 1} {
    add_identity();
    add_geometry();
    add_acquisition();
    add_switches();
    add_colour_facts();
    add_optional_features();
}

// A word such as "exp.max" misses commands_, loses its suffix and finds ranges_["exp"], which
// gives the maximum. A suffixed word with no range, or a word with neither form, gets
// command_not_found.
std::string Camera_parameters::answer(const Command_text& command, bool running) {
    if (const auto found = commands_.find(command.word); found != commands_.end())
        return found->second(command, running);
    const std::string_view word = command.word;
    for (const std::string_view suffix : {min_suffix, max_suffix}) {
        if (!word.ends_with(suffix)) continue;
        const auto range = ranges_.find(word.substr(0, word.size() - suffix.size()));
        if (range == ranges_.end()) break;
        if (!command.args.empty()) return text(reply::too_many_arguments);
        const Range values = range->second();
        return suffix == min_suffix ? values.min : values.max;
    }
    return text(reply::command_not_found);
}

// The region's size divided by the binning: a region 2048 wide with hbin 2 gives frames 1024 wide.
Frame_shape Camera_parameters::frame_shape() const {
    return {static_cast<int>(roi_.width() / hbin_.value), static_cast<int>(roi_.height() / vbin_.value),
            config_.bit_depth, config_.packed_12bit != 0};
}

void Camera_parameters::add_identity() {
    add_read_only("id", [this] { return std::string(config_.id); });
    add_read_only("sernum", [this] { return std::string(config_.serial_number); });
    add_read_only("model", [this] { return std::string(config_.model); });
    add_read_only("ver", [this] { return std::string(config_.firmware_version); });
    add_read_only("discover", [this] { return discover(); });
    commands_["name"] = [this](const Command_text& command, bool) { return name_command(command); };
    commands_["nvfbms"] = [this](const Command_text& command, bool) {
        if (command.args.empty()) return text(reply::not_enough_arguments);
        if (command.args.size() > 1) return text(reply::too_many_arguments);
        if (command.args[0] != "cy") return text(reply::out_of_range);
        name_unlocked_ = true;
        return text(reply::success);
    };
    // These three words answer ".min" and ".max" with text lengths rather than values.
    for (const char* word : {"sernum", "model", "name"}) add_text_length_range(word);
}

void Camera_parameters::add_geometry() {
    // The width and height are read from the binned frame shape.
    add_read_only("image_width", [this] { return format_integer(frame_shape().width); });
    add_read_only("image_height", [this] { return format_integer(frame_shape().height); });
    ranges_["image_width"] = [this] {
        return Range{format_integer(roi_min_width), format_integer(config_.sensor_width)};
    };
    ranges_["image_height"] = [this] {
        return Range{format_integer(roi_min_height), format_integer(config_.sensor_height)};
    };
    commands_["roi"] = [this](const Command_text& command, bool running) { return roi_command(command, running); };
    // The lower corner's minimum is the smallest width and height; its maximum the last column and row.
    ranges_["roi"] = [this] {
        return Range{join({0, 0, roi_min_width, roi_min_height}),
                     join({0, 0, config_.sensor_width - 1, config_.sensor_height - 1})};
    };
    // Each check asks roi_problem about the current region with the candidate bin on its own axis
    // and the current bin on the other, as if the new value were already set.
    const auto bin_fits = [this](bool horizontal) {
        return [this, horizontal](std::int64_t bin) {
            return roi_problem(roi_, config_.sensor_width, config_.sensor_height,
                               static_cast<int>(horizontal ? bin : hbin_.value),
                               static_cast<int>(horizontal ? vbin_.value : bin));
        };
    };
    add_integer("hbin", hbin_, bin_fits(true));
    add_integer("vbin", vbin_, bin_fits(false));
    add_read_only("pixel_size", [] { return std::string("2"); });
    add_read_only("pixel_width_nm", [this] { return format_integer(config_.pixel_width_nm); });
    add_read_only("pixel_height_nm", [this] { return format_integer(config_.pixel_height_nm); });
    add_read_only("pixel_bit_depth", [this] { return format_integer(config_.bit_depth); });
    // Two bytes for each pixel of the frame shape, whatever the bit depth.
    add_read_only("dev_bytes_per_frame", [this] { return format_integer(frame_shape().pixel_count() * 2); });
}

void Camera_parameters::add_acquisition() {
    add_integer("exp", exposure_);
    add_integer("nframes", nframes_);
    // The frame time is the exposure plus the sensor's readout time.
    add_read_only("frametime", [this] { return format_integer(exposure_.value + config_.sensor_readout_time); });
    add_read_only("sensor_readout_time", [this] { return format_integer(config_.sensor_readout_time); });
    commands_["hwtrig"] = [this](const Command_text& command, bool running) {
        return hwtrig_command(command, running);
    };
}

// "hot_pixel_correction" [on|off] switches the correction; "hot_pixel_correction threshold" [value]
// reads or sets its threshold, whose range is the command's range.
void Camera_parameters::add_switches() {
    // The status LED is a plain on/off switch.
    commands_["statusled"] = switch_handler(led_on_);
    // "threshold" as the first argument sends the rest of the arguments to the threshold handler,
    // which has no extra check. Any other form reads or sets the switch.
    commands_["hot_pixel_correction"] = [switch_correction = switch_handler(hot_pixel_correction_on_),
                                         threshold = integer_handler(hot_pixel_threshold_, {})](
                                            const Command_text& command, bool running) {
        if (command.args.empty() || command.args[0] != "threshold") return switch_correction(command, running);
        Command_text value = command;
        value.args.erase(value.args.begin());
        return threshold(value, running);
    };
    ranges_["hot_pixel_correction"] = [this] {
        return Range{format_integer(hot_pixel_threshold_.min), format_integer(hot_pixel_threshold_.max)};
    };
}

void Camera_parameters::add_colour_facts() {
    // The colour facts are commands only when their configuration text is not empty.
    if (config_.color_filter_phase[0] != '\0')
        add_read_only("color_filter_phase", [this] { return std::string(config_.color_filter_phase); });
    if (config_.output_color_space[0] != '\0')
        add_read_only("output_color_space", [this] { return std::string(config_.output_color_space); });
    add_read_only("default_white_balance_matrix", [this] { return matrix_text(config_.white_balance_matrix); });
    add_read_only("color_correction_matrix", [this] { return matrix_text(config_.color_correction_matrix); });
}

void Camera_parameters::add_optional_features() {
    // Each optional command exists only when the configuration has its feature.
    if (has(KX_SIM_FEATURE_COLOR)) add_read_only("color", [this] { return std::string(config_.color); });
    if (has(KX_SIM_FEATURE_POLAR_PHASE))
        add_read_only("polar_phase", [this] { return std::string(config_.polar_phase); });
    if (has(KX_SIM_FEATURE_GAIN)) add_integer("gain", gain_);
    if (has(KX_SIM_FEATURE_BLKLVL)) add_integer("blklvl", black_level_);
    if (has(KX_SIM_FEATURE_FPS)) {
        // The rate must pass the setting's own min and max and then be exactly 30 or 50. fps has
        // no ranges_ entry, so "fps.min" is not found.
        commands_["fps"] = integer_handler(data_rate_, [](std::int64_t rate) {
            return rate == 30 || rate == 50 ? std::string_view{} : reply::out_of_range;
        });
    }
    if (has(KX_SIM_FEATURE_EEP)) {
        // Without arguments it reports the status; with them it works as a switch.
        commands_["eep"] = [this, set = switch_handler(eep_on_)](const Command_text& command, bool running) {
            return command.args.empty() ? eep_status(running) : set(command, running);
        };
    }
}

// A read-only command refuses any argument.
void Camera_parameters::add_read_only(const std::string& word, std::function<std::string()> value) {
    commands_[word] = [value = std::move(value)](const Command_text& command, bool) {
        return command.args.empty() ? value() : text(reply::too_many_arguments);
    };
}

// The range lambda holds a reference to the setting, which must live as long as this object.
void Camera_parameters::add_integer(const std::string& word, Integer_setting& setting, Check check) {
    commands_[word] = integer_handler(setting, std::move(check));
    ranges_[word] = [&setting] { return Range{format_integer(setting.min), format_integer(setting.max)}; };
}

// The steps run in order: read when there are no arguments, then the argument count, the running
// lock, parsing, min and max, and the extra check. The value changes only after all of them pass.
// For example, "exp abc" gives invalid_command and leaves the exposure as it was.
Camera_parameters::Handler Camera_parameters::integer_handler(Integer_setting& setting, Check check) {
    return [&setting, check = std::move(check)](const Command_text& command, bool running) {
        if (command.args.empty()) return format_integer(setting.value);
        if (command.args.size() > 1) return text(reply::too_many_arguments);
        if (setting.fixed_while_running && running) return text(reply::camera_running);
        const auto value = parse_integer(command.args[0]);
        if (!value) return text(reply::invalid_command);
        if (*value < setting.min || *value > setting.max) return text(reply::out_of_range);
        if (check) {
            if (const std::string_view problem = check(*value); !problem.empty()) return text(problem);
        }
        setting.value = *value;
        return text(reply::success);
    };
}

// Only "on" and "off" are accepted; any other word is out of range.
Camera_parameters::Handler Camera_parameters::switch_handler(bool& on) {
    return [&on](const Command_text& command, bool) {
        if (command.args.empty()) return std::string(on ? "on" : "off");
        if (command.args.size() > 1) return text(reply::too_many_arguments);
        if (command.args[0] != "on" && command.args[0] != "off") return text(reply::out_of_range);
        on = command.args[0] == "on";
        return text(reply::success);
    };
}

void Camera_parameters::add_text_length_range(const std::string& word) {
    // The range is 1 to KX_SIM_TEXT_SIZE - 1, the longest text that leaves room for the NUL.
    ranges_[word] = [] { return Range{"1", format_integer(KX_SIM_TEXT_SIZE - 1)}; };
}

// Reading gives x1 y1 x2 y2. A new region needs all four numbers and a stopped camera, and it must
// suit the current binning.
std::string Camera_parameters::roi_command(const Command_text& command, bool running) {
    if (command.args.empty()) return join({roi_.x1, roi_.y1, roi_.x2, roi_.y2});
    if (command.args.size() < 4) return text(reply::not_enough_arguments);
    if (command.args.size() > 4) return text(reply::too_many_arguments);
    if (running) return text(reply::camera_running);
    int corners[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = parse_integer(command.args[i]);
        if (!value) return text(reply::invalid_command);
        // Numbers are limited to one million either way, so the cast to int below cannot overflow.
        if (*value < -1'000'000 || *value > 1'000'000) return text(reply::roi_out_of_range);
        corners[i] = static_cast<int>(*value);
    }
    const Roi roi{corners[0], corners[1], corners[2], corners[3]};
    const std::string_view problem = roi_problem(roi, config_.sensor_width, config_.sensor_height,
                                                 static_cast<int>(hbin_.value), static_cast<int>(vbin_.value));
    if (!problem.empty()) return text(problem);
    // The region is replaced only after roi_problem has found nothing wrong.
    roi_ = roi;
    return text(reply::success);
}

// "hwtrig" reads "<mode> <polarity>"; it is set with a mode alone or a mode and a polarity.
std::string Camera_parameters::hwtrig_command(const Command_text& command, bool running) {
    // Both words are always given when reading.
    if (command.args.empty()) return trigger_mode_ + " " + trigger_polarity_;
    if (command.args.size() > 2) return text(reply::too_many_arguments);
    if (running) return text(reply::camera_running);
    const std::string_view mode = command.args[0];
    // Only none, std and bulb are modes, and only hi and lo are polarities.
    if (mode != "none" && mode != "std" && mode != "bulb") return text(reply::out_of_range);
    if (command.args.size() == 2 && command.args[1] != "hi" && command.args[1] != "lo")
        return text(reply::out_of_range);
    trigger_mode_ = mode;
    // A mode given alone keeps the previous polarity.
    if (command.args.size() == 2) trigger_polarity_ = command.args[1];
    return text(reply::success);
}

// The name sits in non-volatile memory: a write needs "nvfbms cy" right before it.
std::string Camera_parameters::name_command(const Command_text& command) {
    if (command.args.empty()) return name_;
    // Every write clears the unlock, whether it succeeds or not. A read leaves it in place.
    const bool unlocked = std::exchange(name_unlocked_, false);
    if (!unlocked) return text(reply::command_locked);
    // The name is the command's rest rather than its first argument, so it may contain spaces.
    if (command.rest.size() >= KX_SIM_TEXT_SIZE) return text(reply::out_of_range);
    name_ = command.rest;
    return text(reply::success);
}

std::string Camera_parameters::eep_status(bool running) const {
    // "bulb" takes precedence over the running state once eep is on.
    if (!eep_on_) return "off";
    if (trigger_mode_ == "bulb") return "on bulb";
    return running ? "on active" : "on inactive";
}

// Lists the present features in the table's fixed order, separated by spaces; the result is empty
// when there are none.
std::string Camera_parameters::discover() const {
    static constexpr std::pair<unsigned, const char*> words[] = {
        {KX_SIM_FEATURE_COLOR, "color"}, {KX_SIM_FEATURE_EEP, "eep"},       {KX_SIM_FEATURE_FPS, "fps"},
        {KX_SIM_FEATURE_GAIN, "gain"},   {KX_SIM_FEATURE_BLKLVL, "blklvl"}, {KX_SIM_FEATURE_POLAR_PHASE, "polar_phase"},
    };
    std::string out;
    for (const auto& [feature, word] : words) {
        if (has(feature)) append_word(out, word);
    }
    return out;
}

}  // namespace sim
