// Dynamic libraries: load by file name or path, look up symbols, free, and name files.
// C++ code holds a Library; the bare handle functions serve the C interfaces
// that pass handles on (the kernel's module services, module tables).
// Thread-safe: every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

using LibraryHandle = void*;

// File extension of a loadable module, without the dot: "dll" on Windows, "so" elsewhere.
extern const char* const module_extension;

// Characters that separate the directories of a path: "\\/" on Windows, "/" elsewhere.
extern const char* const path_separators;

// "<base>.<module_extension>": the file name under which a module is installed.
std::string module_file_name(std::string_view base);

// Loads a library. A path is loaded from its absolute form; a bare file name
// resolves as on a Windows install: a module of that name already loaded, then
// the directory of the module calling this, then the system search, which
// never looks in the current directory. On Windows the library's own imports
// come from its directory, the program's, the system's and those the program
// added, never from the current directory or PATH. Null on failure.
LibraryHandle load_library(const char* name);

// Releases one load of a library. False when the platform refuses, including
// for a handle that is not (or no longer) loaded.
bool free_library(LibraryHandle library);

// Address of an exported symbol, null when absent or when library is null.
void* find_symbol(LibraryHandle library, const char* name);

// Full path of a loaded library's file; a null handle names the executable.
// Empty when the platform cannot name it.
std::string module_path(LibraryHandle library);

// Directory of a loaded library's file (a null handle: the executable's),
// without a trailing separator. Empty when the platform cannot name it.
std::string module_directory(LibraryHandle library);

// Handle of the module this code is linked into (the calling module). It does
// not hold a load of its own: never pass it to free_library.
LibraryHandle this_module();

// One load of a library, released when the object goes. Empty when the load
// failed; an empty Library finds no symbol.
// Thread contract: symbol() and path() may run on several threads at once;
// load, move and destruction belong to one thread.
class Library {
public:
    Library() = default;
    // Loads as load_library does.
    explicit Library(const char* name) : handle_(load_library(name)) {}
    explicit Library(const std::string& name) : Library(name.c_str()) {}
    Library(Library&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { reset(); }

    explicit operator bool() const { return handle_ != nullptr; }

    // An exported function or object as the pointer type T; null when absent.
    template <class T>
    T symbol(const char* name) const
    {
        static_assert(std::is_pointer_v<T>, "symbol<T> takes a function or object pointer type");
        return reinterpret_cast<T>(find_symbol(handle_, name));
    }

    std::string path() const { return handle_ ? module_path(handle_) : std::string(); }
    // For C interfaces that pass the handle on; this object keeps the load.
    LibraryHandle handle() const { return handle_; }

    // Gives the load back now; the object is empty afterwards.
    void reset();
    // Forgets the load without releasing it: for process teardown, when the
    // library may be gone already and must not be called.
    void abandon() { handle_ = nullptr; }

private:
    LibraryHandle handle_ = nullptr;
};

}  // namespace platform
