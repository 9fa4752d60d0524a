// Reading camera replies and writing command texts, independent of the
// process locale. Pure, thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace camera_sdk {

// The leading decimal number of a reply: white space skipped, an optional sign,
// the digits up to the first other character. Empty when there are no digits or
// the value does not fit the type.
std::optional<std::int64_t> parse_leading_int64(std::string_view text);
std::optional<std::int32_t> parse_leading_int32(std::string_view text);
std::optional<std::uint32_t> parse_leading_uint32(std::string_view text);
std::optional<double> parse_leading_double(std::string_view text);

// White-space-separated words, in order.
std::vector<std::string_view> split_words(std::string_view text);

// White-space-separated 32-bit integers, up to the first word that is not one.
std::vector<std::int32_t> parse_int_list(std::string_view text);

// Exactly `count` white-space-separated numbers, else empty.
std::optional<std::vector<float>> parse_float_list(std::string_view text, std::size_t count);

// A set command: the word, then each value after one blank.
std::string command_string(std::string_view word, std::initializer_list<std::string_view> values);
std::string command_string(std::string_view word, const std::vector<std::int64_t>& values);

std::string decimal(std::int64_t value);

}  // namespace camera_sdk
