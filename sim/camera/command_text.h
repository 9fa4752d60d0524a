// Reading and writing the words of command texts, independent of the process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Command_text {
    std::string_view word;               // the command word, ".min"/".max" included
    std::vector<std::string_view> args;  // the words after it
    std::string_view rest;               // the text after the command word and its blanks
};

// Splits at blanks; runs of blanks separate like one.
Command_text split_command(std::string_view text);

// A whole word as a decimal integer with an optional sign; nullopt otherwise.
std::optional<std::int64_t> parse_integer(std::string_view word);

std::string format_integer(std::int64_t value);
// Shortest text that reads back as the same float.
std::string format_float(float value);

}  // namespace sim
