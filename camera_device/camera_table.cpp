/*
 * Keeps eight id/path rows in one array, guarded by one mutex that every function here takes. A
 * store either updates the row already holding the id or takes the first free row. Lookups and
 * removals by path ignore letter case by comparing path_key results; ids must match exactly.
 */
#include "camera_device/camera_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace camera_device {

namespace {

// Ids and paths keep at most 255 characters, as the rows of a fixed table.
constexpr std::size_t text_limit = 255;

struct Row {
    bool used = false;
    std::string id;
    std::string path;
};

bool same_path(const std::string& a, const std::string& b) { return path_key(a) == path_key(b); }

std::mutex table_mutex;  // guards rows
std::array<Row, 8> rows;

}  // namespace

std::string path_key(const std::string& path)
{
    std::string key = path;
    // The cast to unsigned char keeps bytes above 127 valid for toupper; for example, "usb#vid"
    // and "USB#Vid" both become "USB#VID".
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

bool camera_table_store(const std::string& id, const std::string& path)
{
    // Cut before the search, so an over-long id matches the row stored under its first 255
    // characters.
    std::string key = id.substr(0, text_limit);
    std::lock_guard lock(table_mutex);
    Row* free_row = nullptr;
    for (Row& row : rows) {
        if (row.used && row.id == key) {
            row.path = path.substr(0, text_limit);
            return true;
        }
        // Only the first free row is remembered, and it is used only when no row holds the id, so
        // an id never fills two rows.
        if (!row.used && !free_row)
            free_row = &row;
    }
    if (!free_row)
        return false;
    *free_row = {true, key, path.substr(0, text_limit)};
    return true;
}

std::string camera_table_find_id(const std::string& path)
{
    std::lock_guard lock(table_mutex);
    for (const Row& row : rows)
        if (row.used && same_path(row.path, path))
            return row.id;
    return {};
}

std::string camera_table_find_path(const std::string& id)
{
    std::lock_guard lock(table_mutex);
    for (const Row& row : rows)
        if (row.used && row.id == id)
            return row.path;
    return {};
}

void camera_table_remove_path(const std::string& path)
{
    std::lock_guard lock(table_mutex);
    for (Row& row : rows)
        if (row.used && same_path(row.path, path)) {
            row = {};
            return;
        }
}

void camera_table_retain(const std::vector<std::string>& present_paths)
{
    std::lock_guard lock(table_mutex);
    for (Row& row : rows) {
        // With an empty present_paths, nothing matches and every used row is freed.
        bool present = std::any_of(present_paths.begin(), present_paths.end(),
                                   [&](const std::string& path) { return same_path(row.path, path); });
        if (row.used && !present)
            row = {};
    }
}

}  // namespace camera_device
