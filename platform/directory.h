// Files and folders. Thread-safe.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class EntryKind { none, regular_file, directory, character_device };

// Calls visit(name, kind) for every entry of a directory, in the order the
// platform lists them; names are bare (no directory). A name the platform
// cannot express in 8-bit text arrives as "?" with kind none. False when the
// directory cannot be opened (visit is then never called).
bool list_directory(const std::string& directory,
                    const std::function<void(const std::string& name, EntryKind kind)>& visit);

// Absolute form of a path; empty on failure.
std::string absolute_path(const std::string& path);

// The process's current directory; empty on failure.
std::string current_directory();

// Longest path the platform's classic file calls accept, terminator excluded.
constexpr std::size_t max_path_length = 259;

}  // namespace platform
