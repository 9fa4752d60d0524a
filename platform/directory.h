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

// True when the path names an existing directory.
bool is_directory(const std::string& path);

// Creates a directory and any of its parents that are missing; true when the
// directory exists afterwards.
bool create_directories(const std::string& path);

// Removes a regular file; anything else (a directory, a device) stays. True
// when the file was removed.
bool remove_regular_file(const std::string& path);

// Renames the file source to target in one step, replacing a file that target
// names: whoever opens target sees the old file or the new one, whole. Both
// lie in one folder. False when refused (Windows may refuse to replace a file
// that another process holds open); source and target are then as they were.
bool replace_file(const std::string& source, const std::string& target);

// folder, the platform's path separator ("\\" on Windows, "/" elsewhere), name.
std::string join_path(const std::string& folder, const std::string& name);

// The calling user's folder for local (not roaming) application data: on
// Windows the local application-data folder, elsewhere $XDG_DATA_HOME or else
// ~/.local/share; the override below when one is set. Empty when it cannot be
// determined. The folder need not exist.
std::string local_app_data_folder();

// The system's answer, without the override.
std::string system_local_app_data_folder();

// Makes local_app_data_folder() answer folder in this process, for tests (an
// empty folder ends the override).
void set_local_app_data_override(const std::string& folder);

// Longest path the platform's classic file calls accept, terminator excluded.
constexpr std::size_t max_path_length = 259;

}  // namespace platform
