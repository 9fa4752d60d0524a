/*
 * Parses the camera's text replies to flash commands into numbers and bytes. Hex_words walks a
 * string_view once, skipping spaces, tabs and line ends, and turns each following word into a
 * 32-bit value. parse_number_reply checks the echoed command and one space, then takes a single
 * word. parse_read_reply checks the "tb r" echo, then the offset and count words, then collects
 * exactly count byte words before copying them out.
 */
#include "legacy_sdk/tap_balance/flash_reply.h"

#include <algorithm>
#include <vector>

namespace tap_balance {

namespace {

// Only lowercase digits count: 'A' to 'F' give -1, so a word written in uppercase hex is rejected.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool is_separator(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// The next separator-delimited word of text as a hex number; none at the end
// of the text or for a word that is not hex or does not fit 32 bits.
class Hex_words {
public:
    explicit Hex_words(std::string_view text) : text_(text) {}

    bool at_end()
    {
        skip_separators();
        return position_ == text_.size();
    }

    std::optional<std::uint32_t> next()
    {
        skip_separators();
        std::uint32_t value = 0;
        std::size_t start = position_;
        for (; position_ < text_.size() && !is_separator(text_[position_]); ++position_) {
            int digit = hex_digit(text_[position_]);
            // The check runs before the multiply, because any further digit on a value above
            // 0x0FFFFFFF would overflow 32 bits. For "ffffffff", seven digits leave 0x0FFFFFFF, so
            // the eighth is still taken; a ninth digit fails. Leading zeros never trip it.
            if (digit < 0 || value > 0x0FFFFFFFu)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // An empty word, met only when separators run to the end of the text, gives none rather
        // than 0.
        if (position_ == start)
            return std::nullopt;
        return value;
    }

private:
    void skip_separators()
    {
        while (position_ < text_.size() && is_separator(text_[position_]))
            ++position_;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<std::uint32_t> parse_number_reply(std::string_view reply, std::string_view command)
{
    // The size test guards the index reply[command.size()]: a reply that is exactly the command
    // passes the prefix test but fails here.
    if (reply.substr(0, command.size()) != command || reply.size() <= command.size() || reply[command.size()] != ' ')
        return std::nullopt;
    // Only the first word after the space is read; anything after it is not checked.
    return Hex_words(reply.substr(command.size() + 1)).next();
}

bool parse_read_reply(std::string_view reply, std::uint32_t offset, int count, std::uint8_t* bytes)
{
    constexpr std::string_view echo = "tb r";
    if (reply.substr(0, echo.size()) != echo)
        return false;
    Hex_words words(reply.substr(echo.size()));
    // Each comparison is against an optional, so a missing or malformed word compares unequal,
    // even to an offset of 0.
    if (words.next() != offset || words.next() != static_cast<std::uint32_t>(count))
        return false;
    std::vector<std::uint8_t> read;
    while (!words.at_end()) {
        std::optional<std::uint32_t> value = words.next();
        // A bad word, or one word more than count, fails as soon as it is met. Values above 255
        // are accepted and cut to their low 8 bits at the push.
        if (!value || read.size() == static_cast<std::size_t>(count))
            return false;
        read.push_back(static_cast<std::uint8_t>(*value));
    }
    if (read.size() != static_cast<std::size_t>(count))
        return false;
    // bytes is written only after every check has passed, so a failed reply leaves the caller's
    // buffer unchanged.
    std::copy(read.begin(), read.end(), bytes);
    return true;
}

}  // namespace tap_balance
