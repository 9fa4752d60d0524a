/*
 * Lists, inspects, creates and removes filesystem entries on Windows. Listing uses the wide Find
 * API and converts names with the ANSI code page. The other calls pass 8-bit paths straight to the
 * A functions. Both '\\' and '/' count as separators when splitting paths. Failures answer false
 * or an empty string.
 */
#include "platform/directory.h"

#include "platform/win32/narrow_text.h"

#include <windows.h>
#include <shlobj.h>

namespace platform {

namespace {

EntryKind kind_of(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::character_device;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::directory;
    return EntryKind::regular_file;
}

}  // namespace

bool list_directory(const std::string& directory,
                    const std::function<void(const std::string& name, EntryKind kind)>& visit)
{
    std::wstring pattern = widen(directory);
    // An empty directory, or one that cannot be widened, lists nothing.
    if (pattern.empty())
        return false;
    wchar_t last = pattern.back();
    // No separator is added after one already present or after a drive colon: "C:" gives "C:*" and
    // "dir" gives "dir\\*".
    if (last != L'/' && last != L':' && last != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(pattern.c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return false;
    do {
        std::string name;
        // A long name the code page cannot hold exactly falls back to the short 8.3 name. If
        // neither converts, "?" with kind none is reported, so the entry is still visited.
        if (narrow_exact(entry.cFileName, ansi_code_page(), name) ||
            narrow_exact(entry.cAlternateFileName, ansi_code_page(), name))
            visit(name, kind_of(entry.dwFileAttributes));
        else
            visit("?", EntryKind::none);
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return true;
}

std::string absolute_path(const std::string& path)
{
    if (path.empty())
        return {};
    // With no buffer, the call returns the size needed, terminator included.
    DWORD length = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::string full(length, '\0');
    length = GetFullPathNameA(path.c_str(), length, full.data(), nullptr);
    // The second call returns the length without the terminator. A length that does not fit means
    // the result changed between the calls, so nothing is returned.
    if (length == 0 || length >= full.size())
        return {};
    full.resize(length);
    return full;
}

std::string current_directory()
{
    // Same two-call pattern as absolute_path: size first, then fill, and an empty result if the
    // directory changed in between.
    DWORD length = GetCurrentDirectoryA(0, nullptr);
    if (length == 0)
        return {};
    std::string path(length, '\0');
    length = GetCurrentDirectoryA(length, path.data());
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    return path;
}

bool is_directory(const std::string& path)
{
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool replace_file(const std::string& source, const std::string& target)
{
    // An existing target is overwritten.
    return !source.empty() && !target.empty() &&
           MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool create_directories(const std::string& path)
{
    if (path.empty())
        return false;
    if (is_directory(path))
        return true;
    std::size_t cut = path.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0 && !create_directories(path.substr(0, cut)))
        return false;
    // Another process may have made it meanwhile.
    return CreateDirectoryA(path.c_str(), nullptr) || is_directory(path);
}

bool remove_regular_file(const std::string& path)
{
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    // Directories and devices are refused, so only ordinary files are deleted.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) && DeleteFileA(path.c_str());
}

std::string join_path(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::string system_local_app_data_folder()
{
    wchar_t path[MAX_PATH + 1] = {};
    // Read wide and then narrowed, so letters outside the code page are not turned into '?' by an
    // 8-bit call.
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return {};
    return narrow_path(path);
}

}  // namespace platform
