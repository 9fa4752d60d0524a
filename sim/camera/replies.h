// The camera's reply texts beside plain values.
#pragma once

#include <string_view>

namespace sim::reply {

// Sim_camera answers this to arm, start and stop.
inline constexpr std::string_view success = "Success";
inline constexpr std::string_view command_not_found = "Command not found";
// Sim_camera gives this to arm, start or stop followed by any argument.
inline constexpr std::string_view too_many_arguments = "Too many arguments";
inline constexpr std::string_view not_enough_arguments = "Not enough arguments";
inline constexpr std::string_view invalid_command = "Invalid command";
inline constexpr std::string_view roi_alignment = "Width must start even, end odd and be multiple of 4";
// roi_problem's first check: a corner off the sensor, or a region below the minimum size.
inline constexpr std::string_view roi_out_of_range = "Height and/or width out of range";
inline constexpr std::string_view out_of_range = "Parameter out of range";
inline constexpr std::string_view command_locked = "Command locked";
// The answer to "arm" while the camera is already armed.
inline constexpr std::string_view camera_running = "Camera Running";
// roi_problem's last check, on widths and heights that do not divide by the binning.
inline constexpr std::string_view roi_bin_invalid = "Roi and bin combination invalid";

}  // namespace sim::reply
