// Whole-file reads and writes of the tables' text files.
#pragma once

#include <optional>
#include <string>

namespace tap_balance {

// A table file is far smaller; anything larger is not one.
constexpr long max_table_file_bytes = 1 << 20;

// The file's bytes as stored; none when it cannot be opened or read, or is larger than the limit.
std::optional<std::string> read_table_file(const std::string& path);

// Writes the text in text mode (the platform's line ends) to a new file beside
// path and renames it over path, so that a reader sees the old file or the new
// one, whole. False when any part of the file could not be written or the
// rename was refused: path then holds the old file and no new file is left.
bool write_table_file(const std::string& path, const std::string& text);

}  // namespace tap_balance
