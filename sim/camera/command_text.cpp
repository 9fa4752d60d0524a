/*
 * Splits a command text into its word, its later words and the raw text after the word, and
 * converts integers and floats to and from text with std::from_chars and std::to_chars, which do
 * not consult the locale.
 */
#include "sim/camera/command_text.h"

#include <algorithm>
#include <charconv>

namespace sim {

Command_text split_command(std::string_view text) {
    Command_text command;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        // find returns npos for the last word, and the min turns that into the end of the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        // The first word found becomes the command word and rest keeps the rest of the text as
        // typed, so "roi  0  1 " gives args {"0", "1"} and rest "0  1 ". An empty or all-blank
        // text leaves the word empty.
        if (command.word.empty()) {
            command.word = text.substr(start, end - start);
            const std::size_t rest = text.find_first_not_of(' ', end);
            command.rest = rest == std::string_view::npos ? std::string_view{} : text.substr(rest);
        } else {
            command.args.push_back(text.substr(start, end - start));
        }
        at = end;
    }
    return command;
}

std::optional<std::int64_t> parse_integer(std::string_view word) {
    // from_chars takes no leading '+', so one is dropped. "+-5" and a lone "+" are left whole so
    // that they fail instead of parsing.
    if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Trailing text such as "12x", or a value beyond int64 (result_out_of_range), gives nullopt.
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::string format_integer(std::int64_t value) {
    // 24 bytes hold the 20 characters of the most negative int64.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string format_float(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace sim
