// Pieces of the camera's text command set that need no camera state beyond
// their arguments: splitting a command into words, the trigger inputs
// ("trig sw|cl|a on|off|hi|lo|low") and the "info" text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "sim/legacy_camera/registers.h"

namespace sim::legacy {

// The unknown-command reply.
inline constexpr const char* unknown_command = "error: unknown command";

struct Trigger_inputs {
    bool software = true;     // "trig sw": images without an outside trigger
    bool camera_link = false; // "trig cl": the Camera Link trigger line
    bool auxiliary = false;   // "trig a": the auxiliary trigger input
    bool camera_link_low = false, auxiliary_low = false;

    bool hardware() const { return camera_link || auxiliary; }
};

// Words separated by spaces; line ends and NULs end the text.
std::vector<std::string> words_of(std::string_view text);

// The reply to a "trig" command, after changing the inputs.
std::string trigger_command(const std::vector<std::string>& words, Trigger_inputs& inputs);

// The "info" reply: identity, sensor and, when the version is not 0, "FPGA: <hex>".
std::string info_text(const kx_sim_legacy_camera_config& config, const Register_map& registers);

}  // namespace sim::legacy
