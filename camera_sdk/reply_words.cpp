/*
 * Translates between the camera's reply words and integer codes, and derives a ROI range from min
 * and max corners. Each word table maps a word to its position through index_of, so table order
 * defines the codes. The reverse mappings send out-of-range codes to a fixed word.
 */
#include "camera_sdk/reply_words.h"

#include <cstdint>
#include <iterator>
#include <limits>

#include "kx_camera_sdk.h"

namespace camera_sdk {

namespace {

template <std::size_t count>
std::optional<int> index_of(std::string_view reply, const std::string_view (&words)[count])
{
    // Matches are exact and case-sensitive, and the first match gives the position: "std" gives 1,
    // and "STD" gives an empty result.
    for (std::size_t i = 0; i < count; ++i) {
        if (reply == words[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

const std::string_view operation_modes[] = {"none", "std", "bulb"};
const std::string_view polarities[] = {"hi", "lo"};
const std::string_view eep_states[] = {"off", "on active", "on inactive", "on bulb"};
const std::string_view usb_speeds[] = {"USB 1.0", "USB 2.0", "USB 3.0"};
const std::string_view polar_phases[] = {"0", "45", "90", "135"};
const std::string_view filter_phases[] = {"red", "blue", "green_left_of_red", "green_left_of_blue"};

// Stores value into out when it fits an int.
bool store(std::int64_t value, int& out)
{
    // Converts without wrapping and leaves out untouched when the value does not fit.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::optional<int> operation_mode_of(std::string_view word) { return index_of(word, operation_modes); }

std::string_view operation_mode_word(int mode)
{
    // 0 gives "none", 1 gives "std", and any other value, including a negative one, gives "bulb".
    return operation_modes[mode == 0 ? 0 : mode == 1 ? 1 : 2];
}

// 0 gives "hi", and any other value gives "lo".
std::string_view polarity_word(int polarity) { return polarities[polarity == 0 ? 0 : 1]; }

std::optional<int> polarity_of(std::string_view word) { return index_of(word, polarities); }

std::optional<int> eep_status_of(std::string_view reply) { return index_of(reply, eep_states); }

std::optional<int> data_rate_of_fps(int fps)
{
    // Only 30 and 50 map to a rate. Every other fps value gives an empty result, as does every
    // other rate in the reverse mapping.
    if (fps == 30)
        return KX_CAMERA_DATA_RATE_FPS_30;
    if (fps == 50)
        return KX_CAMERA_DATA_RATE_FPS_50;
    return std::nullopt;
}

std::optional<int> fps_of_data_rate(int rate)
{
    if (rate == KX_CAMERA_DATA_RATE_FPS_30)
        return 30;
    if (rate == KX_CAMERA_DATA_RATE_FPS_50)
        return 50;
    return std::nullopt;
}

std::optional<int> usb_port_type_of(std::string_view reply) { return index_of(reply, usb_speeds); }

int sensor_type_of_color(std::string_view reply)
{
    // Anything other than these two exact replies, an empty reply included, counts as Bayer.
    if (reply == "none polar")
        return KX_CAMERA_SENSOR_MONOCHROME_POLARIZED;
    if (reply == "none")
        return KX_CAMERA_SENSOR_MONOCHROME;
    return KX_CAMERA_SENSOR_BAYER;
}

std::optional<int> polar_phase_of(std::string_view reply) { return index_of(reply, polar_phases); }

std::optional<int> color_filter_phase_of(std::string_view reply) { return index_of(reply, filter_phases); }

std::optional<std::array<int, 8>> roi_range(const std::array<int, 4>& min, const std::array<int, 4>& max)
{
    std::array<int, 8> range = {min[0], min[1], min[2], min[3], max[0], max[1], max[2], max[3]};
    // The names are references into range, so the stores below rewrite the result in place.
    auto& [ul_x_min, ul_y_min, lr_x_min, lr_y_min, ul_x_max, ul_y_max, lr_x_max, lr_y_max] = range;
    // Rewritten only when both first max values are zero. With min {0,0,16,8} and max
    // {0,0,2048,1536}, the result is {0,0,15,7,2033,1529,2048,1536}.
    if (ul_x_max == 0 && ul_y_max == 0) {
        // Computed wide: corners near the ends of int would otherwise overflow.
        std::int64_t x_min = lr_x_min, y_min = lr_y_min;
        // The old lr minimums were copied above because lr_x_min and lr_y_min are overwritten in
        // the middle of this chain. Any result outside int empties the whole answer.
        if (!store(lr_x_max - x_min + 1, ul_x_max) || !store(x_min - 1, lr_x_min) ||
            !store(lr_y_max - y_min + 1, ul_y_max) || !store(y_min - 1, lr_y_min))
            return std::nullopt;
    }
    return range;
}

}  // namespace camera_sdk
