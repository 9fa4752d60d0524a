/*
 * Lists, inspects, creates and removes filesystem entries on POSIX systems, joining path parts
 * with '/'. list_directory reads a directory stream and classifies each entry with stat through
 * kind_of. create_directories recurses up to the nearest existing ancestor, then makes each level
 * on the way back down. absolute_path puts the working directory in front of a relative path.
 * Failures answer false or an empty string; nothing throws.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// stat follows symbolic links, so a link reports the kind of its target. A failed stat (for
// example a dangling link, or an entry removed after readdir) gives none. Fifos and sockets fall
// through to regular_file.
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

// The home directory from the environment, else from the user database.
std::string home_directory()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset and falls through to the user database.
    if (home && *home)
        return home;
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r keeps the entry's strings in this buffer; if they do not fit, the call fails and
    // the result is empty.
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

}  // namespace

bool list_directory(const std::string& directory,
                    const std::function<void(const std::string& name, EntryKind kind)>& visit)
{
    // The closedir deleter closes the stream on every exit, including when visit throws.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    if (!listing)
        return false;
    // Entries come in the stream's own order, unsorted.
    while (dirent* entry = readdir(listing.get()))
        visit(entry->d_name, kind_of(directory, *entry));
    return true;
}

std::string absolute_path(const std::string& path)
{
    if (path.empty())
        return {};
    // Only a leading '/' marks a path as absolute. Nothing is normalised: "a/../b" with working
    // directory /home/x gives "/home/x/a/../b".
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

bool is_directory(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool replace_file(const std::string& source, const std::string& target)
{
    return !source.empty() && !target.empty() && std::rename(source.c_str(), target.c_str()) == 0;
}

bool create_directories(const std::string& path)
{
    if (path.empty())
        return false;
    if (is_directory(path))
        return true;
    std::size_t cut = path.find_last_of('/');
    // Trace for "/a/b": cut=2 recurses on "/a", whose cut is 0, so that call makes "/a" without
    // recursing again. The cut > 0 check keeps the recursion from reaching an empty parent.
    if (cut != std::string::npos && cut > 0 && !create_directories(path.substr(0, cut)))
        return false;
    // Another process may have made it meanwhile.
    return mkdir(path.c_str(), 0777) == 0 || is_directory(path);
}

bool remove_regular_file(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file passes the check, and unlink then removes
    // the link, not its target.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && unlink(path.c_str()) == 0;
}

std::string join_path(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::string system_local_app_data_folder()
{
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME counts; an empty or relative one falls back to
    // ~/.local/share.
    if (data_home && *data_home == '/')
        return data_home;
    std::string home = home_directory();
    return home.empty() ? std::string() : home + "/.local/share";
}

}  // namespace platform
