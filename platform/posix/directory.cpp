#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

EntryKind kind_of(const std::string& directory, const dirent& entry)
{
    struct stat info {};
    std::string path = directory + "/" + entry.d_name;
    if (stat(path.c_str(), &info) != 0)
        return EntryKind::none;
    if (S_ISDIR(info.st_mode))
        return EntryKind::directory;
    if (S_ISCHR(info.st_mode))
        return EntryKind::character_device;
    return EntryKind::regular_file;
}

}  // namespace

bool list_directory(const std::string& directory,
                    const std::function<void(const std::string& name, EntryKind kind)>& visit)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    if (!listing)
        return false;
    while (dirent* entry = readdir(listing.get()))
        visit(entry->d_name, kind_of(directory, *entry));
    return true;
}

std::string absolute_path(const std::string& path)
{
    if (path.empty())
        return {};
    if (path.front() == '/')
        return path;
    std::string base = current_directory();
    return base.empty() ? std::string() : base + "/" + path;
}

std::string current_directory()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

}  // namespace platform
