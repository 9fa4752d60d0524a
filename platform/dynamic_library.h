// Dynamic libraries: load by file name or path, look up symbols, free, and name files.
// Thread-safe: every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

using LibraryHandle = void*;

// File extension of a loadable module, without the dot: "dll" on Windows, "so" elsewhere.
extern const char* const module_extension;

// "<base>.<module_extension>": the file name under which a module is installed.
std::string module_file_name(std::string_view base);

// Loads a library. A path is loaded as given; a bare file name resolves as on a
// Windows install: a module of that name already loaded, then the directory of
// the module calling this, then the system search. Null on failure.
LibraryHandle load_library(const char* name);

// Releases one load of a library. False when the platform refuses, including
// for a handle that is not (or no longer) loaded.
bool free_library(LibraryHandle library);

// Address of an exported symbol, null when absent or when library is null.
void* find_symbol(LibraryHandle library, const char* name);

// Full path of a loaded library's file; a null handle names the executable.
// Empty when the platform cannot name it.
std::string module_path(LibraryHandle library);

// Handle of the module this code is linked into (the calling module). It does
// not hold a load of its own: never pass it to free_library.
LibraryHandle this_module();

}  // namespace platform
