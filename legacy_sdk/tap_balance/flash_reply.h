// Replies of the camera to the "tb" flash commands. Numbers in them are
// lowercase hexadecimal, read digit by digit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tap_balance {

// The hex word that follows the echoed command and one space ("tb p s 800");
// none when the reply does not echo the command or carries no number.
std::optional<std::uint32_t> parse_number_reply(std::string_view reply, std::string_view command);

// The bytes of a reply to "tb r <offset> <count>": the echo, then one hex
// number per byte (its low 8 bits). False, with bytes untouched, when the
// echo names another offset or count, or the reply holds more or fewer bytes.
bool parse_read_reply(std::string_view reply, std::uint32_t offset, int count, std::uint8_t* bytes);

}  // namespace tap_balance
