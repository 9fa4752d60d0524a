// Camera ids and the USB device paths they were last seen at: 8 rows, filled
// by listing and by arrivals, cleared by removals. Thread-safe.
#pragma once

#include <string>
#include <vector>

namespace camera_device {

// Device interface paths name the same device in any letter case: the one
// spelling of a path that all its spellings share.
std::string path_key(const std::string& path);

// The id's row takes the path; else a free row takes both. False when full.
bool camera_table_store(const std::string& id, const std::string& path);
// The id stored for a path; empty when none.
std::string camera_table_find_id(const std::string& path);
// The path stored for an id; empty when none.
std::string camera_table_find_path(const std::string& id);
// Frees the first row holding the path.
void camera_table_remove_path(const std::string& path);
// Frees every row whose path is not among the present ones (cameras that left
// while no one listened would otherwise hold their rows for good).
void camera_table_retain(const std::vector<std::string>& present_paths);

}  // namespace camera_device
