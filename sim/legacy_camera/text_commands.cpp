/*
 * Handles the parts of the text command set that need no camera state of their own: splitting a
 * line into words, applying a "trig" command to a Trigger_inputs, and formatting the "info" reply.
 * The camera is expected to split a line with words_of before passing the words to
 * trigger_command.
 */
#include "sim/legacy_camera/text_commands.h"

#include <cstdio>

namespace sim::legacy {

std::vector<std::string> words_of(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; as a C string the set would end before it.
    const auto end = text.find_first_of(std::string_view("\r\n\0", 3));
    text = text.substr(0, end);
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of spaces are skipped, so "trig  sw on" gives three words; only the space separates
        // words, so a tab stays part of a word.
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        // find returns npos for the last word, and min clamps that to the text's end.
        const std::size_t stop = std::min(text.find(' ', start), text.size());
        words.emplace_back(text.substr(start, stop - start));
        at = stop;
    }
    return words;
}

std::string trigger_command(const std::vector<std::string>& words, Trigger_inputs& inputs) {
    // The first word is only echoed, never checked here.
    if (words.size() != 3) return unknown_command;
    bool* enabled = nullptr;
    bool* low = nullptr;
    // "sw" sets no low pointer, so "trig sw lo" falls through to the unknown-command reply, as
    // does any input name other than sw, cl or a.
    if (words[1] == "sw") enabled = &inputs.software;
    if (words[1] == "cl") enabled = &inputs.camera_link, low = &inputs.camera_link_low;
    if (words[1] == "a") enabled = &inputs.auxiliary, low = &inputs.auxiliary_low;
    const std::string& setting = words[2];
    if (enabled && (setting == "on" || setting == "off"))
        *enabled = setting == "on";
    else if (low && (setting == "lo" || setting == "low" || setting == "hi"))
        *low = setting != "hi";
    else
        return unknown_command;
    // The reply rebuilds the command from its words with single spaces, so "trig cl low" is echoed
    // with "low", not "lo".
    return words[0] + " " + words[1] + " " + setting;
}

std::string info_text(const kx_sim_legacy_camera_config& config, const Register_map& registers) {
    char text[512];
    // The sensor size comes from the H_SIZE and V_SIZE registers as they stand, not from the
    // config.
    int length = std::snprintf(text, sizeof text,
                               "Model: %s\r\nSerial: %s\r\nFirmware: %s\r\nRevision: %s\r\nSensor: %ux%u, %d-bit, %d taps",
                               config.model, config.serial_number, config.firmware_version, config.revision,
                               registers.value(reg::H_SIZE), registers.value(reg::V_SIZE), config.bit_depth, config.taps);
    if (config.fpga_version != 0)
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "\r\nFPGA: %x", config.fpga_version);
    return text;
}

}  // namespace sim::legacy
