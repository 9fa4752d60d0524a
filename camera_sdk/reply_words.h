// The camera's reply words and the numbers the API answers for them. Pure,
// thread-safe. Comparisons are exact and whole-text.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace camera_sdk {

// "none" 0, "std" 1, "bulb" 2.
std::optional<int> operation_mode_of(std::string_view word);
// The mode's "hwtrig" word: 0 "none", 1 "std", any other "bulb".
std::string_view operation_mode_word(int mode);
// Polarity 0 "hi", any other "lo".
std::string_view polarity_word(int polarity);
// "hi" 0, "lo" 1.
std::optional<int> polarity_of(std::string_view word);

// "off" 0, "on active" 1, "on inactive" 2, "on bulb" 3.
std::optional<int> eep_status_of(std::string_view reply);
// "fps" 30 -> 2, 50 -> 3.
std::optional<int> data_rate_of_fps(int fps);
std::optional<int> fps_of_data_rate(int rate);
// "USB 1.0" 0, "USB 2.0" 1, "USB 3.0" 2.
std::optional<int> usb_port_type_of(std::string_view reply);
// "none polar" 2, "none" 0, anything else 1.
int sensor_type_of_color(std::string_view reply);
// "0" 0, "45" 1, "90" 2, "135" 3.
std::optional<int> polar_phase_of(std::string_view reply);
// "red" 0, "blue" 1, "green_left_of_red" 2, "green_left_of_blue" 3.
std::optional<int> color_filter_phase_of(std::string_view reply);

// The region-of-interest range as the application sees it, from the first four
// numbers of "roi.min" and of "roi.max": ul x, ul y, lr x, lr y minimum, then maximum.
// Empty when a rewritten number does not fit an int.
std::optional<std::array<int, 8>> roi_range(const std::array<int, 4>& min, const std::array<int, 4>& max);

}  // namespace camera_sdk
