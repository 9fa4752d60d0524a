#include "platform/dynamic_library.h"

#include "platform/directory.h"
#include "platform/win32/narrow_text.h"

#include <windows.h>

namespace platform {

const char* const module_extension = "dll";
const char* const path_separators = "\\/";

namespace {

// Internal linkage: its address always lies in the module this file is linked into.
const char anchor = 0;

// The library's own imports come from its folder, the program's folder, the
// system folder and folders the program added (AddDllDirectory): never from
// the current directory or PATH, where anyone may have put a library. The
// flags require a fully qualified path.
LibraryHandle load_absolute(const std::string& path)
{
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

}  // namespace

LibraryHandle load_library(const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::string_view text(name);
    if (text.find_first_of("\\/:") != std::string_view::npos) {
        std::string path = absolute_path(name);
        return path.empty() ? nullptr : load_absolute(path);
    }
    if (!GetModuleHandleA(name)) {
        std::string beside = module_directory(this_module());
        if (!beside.empty()) {
            std::string path = join_path(beside, name);
            if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
                return load_absolute(path);
        }
    }
    // The system's search without the current directory, where anyone may
    // have put a library of that name.
    return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

bool free_library(LibraryHandle library)
{
    return library && FreeLibrary(static_cast<HMODULE>(library)) != 0;
}

void* find_symbol(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string module_path(LibraryHandle library)
{
    // Wide, then 8-bit: the 8-bit call answers "?" for letters outside the code page.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(static_cast<HMODULE>(library), path.data(),
                                          static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return narrow_path(path);
        }
        path.resize(path.size() * 2);  // truncated: ask again with more room
    }
}

LibraryHandle this_module()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &anchor, &self);
    return self;
}

}  // namespace platform
