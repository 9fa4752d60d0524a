#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>

namespace platform {

const char* const module_extension = "so";
const char* const path_separators = "/";

namespace {

// Internal linkage: its address always lies in the module this file is linked into.
const char anchor = 0;

// dlclose on a handle that is no longer loaded is undefined, so the loads made
// through this module are counted and a stale handle is refused instead. The
// table lives in static storage with no destructor and takes no heap: it
// stays usable from every static destructor, and a module unloaded while it
// holds loads leaves nothing behind.
struct Load_counts {
    struct Entry {
        void* handle;
        int count;
    };
    std::mutex mutex;
    std::array<Entry, 256> entries;

    Entry* find(void* handle)
    {
        for (auto& entry : entries) {
            if (entry.count > 0 && entry.handle == handle)
                return &entry;
        }
        return nullptr;
    }
};

Load_counts& load_counts()
{
    static constinit Load_counts counts{};
    return counts;
}

void* remember(void* handle)
{
    if (handle) {
        auto& loads = load_counts();
        std::lock_guard lock(loads.mutex);
        if (auto* entry = loads.find(handle)) {
            ++entry->count;
        } else {
            auto unused = std::find_if(loads.entries.begin(), loads.entries.end(),
                                       [](const auto& e) { return e.count == 0; });
            if (unused != loads.entries.end())
                *unused = {handle, 1};
        }
    }
    return handle;
}

}  // namespace

LibraryHandle load_library(const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::string_view text(name);
    if (text.find('/') != std::string_view::npos)
        return remember(dlopen(name, RTLD_NOW | RTLD_LOCAL));
    if (void* loaded = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        return remember(loaded);
    std::string beside = module_directory(this_module());
    if (!beside.empty()) {
        std::string path = beside + "/" + name;
        if (access(path.c_str(), F_OK) == 0)
            return remember(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    }
    return remember(dlopen(name, RTLD_NOW | RTLD_LOCAL));
}

bool free_library(LibraryHandle library)
{
    if (!library)
        return false;
    auto& loads = load_counts();
    {
        std::lock_guard lock(loads.mutex);
        auto* entry = loads.find(library);
        if (!entry)
            return false;
        --entry->count;
    }
    return dlclose(library) == 0;
}

void* find_symbol(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

std::string module_path(LibraryHandle library)
{
    link_map* map = nullptr;
    if (library && dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return map->l_name;
    if (library && !map)
        return {};
    // The executable's own link map has an empty name.
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

LibraryHandle this_module()
{
    Dl_info info{};
    if (!dladdr(&anchor, &info) || !info.dli_fname)
        return nullptr;
    // The handle stays valid while this code runs; the probe's own load is dropped.
    void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (self)
        dlclose(self);
    return self;
}

}  // namespace platform
