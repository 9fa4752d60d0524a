/*
 * Models the camera's flash as one erased byte array of pages plus a single page of camera memory,
 * and answers the "tb" text commands against them. command dispatches on the second word: g and s
 * move a whole page between flash and memory, while r and w touch at most eight memory bytes at a
 * time. read, write and lay_out reach the flash array directly, with no page buffer in between.
 */
#include "sim/legacy_camera/flash.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace sim::legacy {
namespace {

constexpr const char* refused = "tb error";
constexpr std::size_t most_bytes_per_command = 8;

// The whole word must be hexadecimal: empty text, trailing characters, a 0x prefix or a value
// beyond 64 bits all give nullopt.
std::optional<std::uint64_t> hex(const std::string& word) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::string hex_text(std::uint64_t value) {
    char text[24];
    // Lowercase with no leading zeros; 24 characters hold any 64-bit value.
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

Flash::Flash(int page_size, int pages)
    : page_size_(static_cast<std::size_t>(page_size)),
      pages_(static_cast<std::size_t>(pages)),
      flash_(page_size_ * pages_, flash::erased),
      memory_(page_size_, 0) {}

std::string Flash::command(const std::vector<std::string>& words) {
    if (words.size() < 2) return refused;
    const std::string& verb = words[1];
    if (verb == "f" || verb == "p") return page_command(words);
    if (verb == "r") return read_memory(words);
    if (verb == "w") return write_memory(words);
    if ((verb == "g" || verb == "s") && words.size() == 3) {
        const auto page = hex(words[2]);
        std::uint8_t* at = page ? flash_page(*page) : nullptr;
        if (!at) return refused;
        if (verb == "g")
            std::copy_n(at, page_size_, memory_.begin());
        else
            std::copy(memory_.begin(), memory_.end(), at);
        // The page number is echoed re-formatted, so "tb g 0A" is answered "tb g a".
        return "tb " + verb + " " + hex_text(*page);
    }
    return refused;
}

std::string Flash::page_command(const std::vector<std::string>& words) {
    if (words.size() != 3) return refused;
    const std::string echo = "tb " + words[1] + " " + words[2];
    // "f s" is only echoed; "p s" adds the page size, giving "tb p s 100" for 256-byte pages, and
    // "n" adds the page count.
    if (words[1] == "f" && words[2] == "s") return echo;
    if (words[2] == "s") return echo + " " + hex_text(page_size_);
    if (words[2] == "n") return echo + " " + hex_text(pages_);
    if (words[2] == "c") {
        std::fill(memory_.begin(), memory_.end(), 0);
        return echo;
    }
    return refused;
}

std::string Flash::read_memory(const std::vector<std::string>& words) {
    const auto offset = words.size() == 4 ? hex(words[2]) : std::nullopt;
    const auto count = words.size() == 4 ? hex(words[3]) : std::nullopt;
    // offset is checked against the page size before page_size_ - *offset is taken, so the
    // subtraction cannot wrap. With 256-byte pages, offset fc with count 4 passes, and offset fd
    // with count 4 is refused.
    if (!offset || !count || *count > most_bytes_per_command || *offset > page_size_ || *count > page_size_ - *offset)
        return refused;
    std::string reply = "tb r " + hex_text(*offset) + " " + hex_text(*count);
    for (std::uint64_t i = 0; i < *count; ++i) {
        reply += ' ';
        reply += hex_text(memory_[*offset + i]);
    }
    return reply;
}

std::string Flash::write_memory(const std::vector<std::string>& words) {
    const auto offset = words.size() >= 4 ? hex(words[2]) : std::nullopt;
    const std::size_t count = words.size() >= 4 ? words.size() - 3 : 0;
    if (!offset || count > most_bytes_per_command || *offset > page_size_ || count > page_size_ - *offset)
        return refused;
    std::vector<std::uint8_t> bytes;
    // Every byte is parsed before any is stored, so a refused command leaves memory unchanged.
    for (std::size_t i = 3; i < words.size(); ++i) {
        const auto byte = hex(words[i]);
        if (!byte || *byte > 0xFF) return refused;
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    }
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + static_cast<std::ptrdiff_t>(*offset));
    return "tb w " + hex_text(*offset) + " " + hex_text(count);
}

std::uint8_t* Flash::flash_page(std::uint64_t page) {
    return page < pages_ ? flash_.data() + page * page_size_ : nullptr;
}

bool Flash::read(std::size_t address, std::span<std::uint8_t> bytes) const {
    // The check is written as a subtraction so that address plus size cannot overflow; a
    // zero-length access at the very end of flash succeeds.
    if (address > flash_.size() || bytes.size() > flash_.size() - address) return false;
    std::copy_n(flash_.begin() + static_cast<std::ptrdiff_t>(address), bytes.size(), bytes.begin());
    return true;
}

bool Flash::write(std::size_t address, std::span<const std::uint8_t> bytes) {
    if (address > flash_.size() || bytes.size() > flash_.size() - address) return false;
    std::copy(bytes.begin(), bytes.end(), flash_.begin() + static_cast<std::ptrdiff_t>(address));
    return true;
}

void Flash::lay_out(const Tap_table& table_20mhz, const Tap_table& table_40mhz) {
    // Everything is erased first, so bytes past the tables read 0xFF.
    std::fill(flash_.begin(), flash_.end(), flash::erased);
    write(0, flash_tables(table_20mhz, table_40mhz));
}

void Flash::clear_memory() { std::fill(memory_.begin(), memory_.end(), 0); }

}  // namespace sim::legacy
