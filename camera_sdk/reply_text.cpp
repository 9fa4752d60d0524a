/*
 * Parses numbers and word lists from reply text with std::from_chars and writes command texts with
 * std::to_chars, so the process locale has no effect. Leading blanks are skipped by hand, and a
 * leading '+' is removed before from_chars, which accepts only '-'.
 */
#include "camera_sdk/reply_text.h"

#include <charconv>
#include <limits>

namespace camera_sdk {

namespace {

bool is_space(char c)
{
    // The same six characters isspace recognises in the C locale, tested without consulting any
    // locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view skip_space(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && is_space(text[start]))
        ++start;
    return text.substr(start);
}

// Drops a leading '+'; false when another sign follows it ("+-5" is no number).
bool drop_plus(std::string_view& text)
{
    if (text.empty() || text.front() != '+')
        return true;
    text.remove_prefix(1);
    // Only one sign is taken: "+5" becomes "5", and "+-5" is refused because from_chars would
    // otherwise read -5.
    return text.empty() || text.front() != '-';
}

template <class Number>
std::optional<Number> parse_leading(std::string_view text)
{
    text = skip_space(text);
    if (!drop_plus(text))
        return std::nullopt;
    Number value{};
    // Text after the number is ignored, so " 42 fps" gives 42. A value out of the type's range
    // makes from_chars fail, and the result is empty.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{})
        return std::nullopt;
    return value;
}

template <class Number>
std::optional<Number> parse_word(std::string_view word)
{
    Number value{};
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Unlike parse_leading, the whole word must be the number: "12x" is refused.
    if (error != std::errc{} || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> parse_leading_int64(std::string_view text) { return parse_leading<std::int64_t>(text); }
std::optional<std::int32_t> parse_leading_int32(std::string_view text) { return parse_leading<std::int32_t>(text); }
std::optional<double> parse_leading_double(std::string_view text) { return parse_leading<double>(text); }

std::optional<std::uint32_t> parse_leading_uint32(std::string_view text)
{
    // A minus sign is refused here rather than wrapped around.
    return parse_leading<std::uint32_t>(text);
}

std::vector<std::string_view> split_words(std::string_view text)
{
    std::vector<std::string_view> words;
    for (text = skip_space(text); !text.empty(); text = skip_space(text)) {
        std::size_t end = 0;
        while (end < text.size() && !is_space(text[end]))
            ++end;
        // The views point into the caller's text and stay valid only as long as that text does.
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

std::vector<std::int32_t> parse_int_list(std::string_view text)
{
    std::vector<std::int32_t> values;
    for (auto word : split_words(text)) {
        auto value = drop_plus(word) ? parse_word<std::int32_t>(word) : std::nullopt;
        // Stops at the first word that is not a number, keeping what came before: "1 2 x 4" gives
        // {1, 2}.
        if (!value)
            break;
        values.push_back(*value);
    }
    return values;
}

std::optional<std::vector<float>> parse_float_list(std::string_view text, std::size_t count)
{
    auto words = split_words(text);
    // The count is checked before any word is parsed, and any bad word then discards the whole
    // list.
    if (words.size() != count)
        return std::nullopt;
    std::vector<float> values;
    for (auto word : words) {
        auto value = drop_plus(word) ? parse_word<float>(word) : std::nullopt;
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

std::string decimal(std::int64_t value)
{
    // 24 bytes hold the longest int64 text, the 20 characters of its minimum, so to_chars cannot
    // fail here.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return {digits, end};
}

std::string command_string(std::string_view word, std::initializer_list<std::string_view> values)
{
    std::string text(word);
    // Each value is preceded by a single blank: "roi" with {"1", "2"} gives "roi 1 2", and no
    // values leave the word alone.
    for (auto value : values) {
        text += ' ';
        text += value;
    }
    return text;
}

std::string command_string(std::string_view word, const std::vector<std::int64_t>& values)
{
    std::string text(word);
    for (auto value : values) {
        text += ' ';
        text += decimal(value);
    }
    return text;
}

}  // namespace camera_sdk
