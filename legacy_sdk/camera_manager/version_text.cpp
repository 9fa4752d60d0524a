// The text of the library's get_version_str export.
#include <cstdio>
#include <cstring>

#include "camera_manager/manager_tables.h"

namespace oru {

// Builds the text in one static buffer, so each call overwrites the text an earlier call returned.
const char* camera_manager_version_text()
{
    static char text[1024];
    std::snprintf(text, sizeof text, "%s         - %s", "oru_sdk.dll", "3.MINOR_VERSION.0.0");
    Manager_tables& tables = manager_tables();
    for (int position = 0; position < interface_library_count; ++position) {
        platform::Library loaded;
        const platform::Library* library = &tables.libraries[position].library;
        // A library the manager has not loaded is opened into the local loaded, which lives only
        // for this iteration; a library that fails to open is skipped.
        if (!*library) {
            loaded = platform::Library(interface_library_file_name(position));
            if (!loaded) continue;
            library = &loaded;
        }
        const auto version = library->symbol<get_version_str_fn>("get_version_str");
        const char* line = version != nullptr ? version() : nullptr;
        // A library with no get_version_str, or a null or empty text, adds no line.
        if (line == nullptr || line[0] == '\0') continue;
        const std::size_t used = std::strlen(text);
        // Bounded by the space left, so lines past the 1024-byte buffer are cut off.
        std::snprintf(text + used, sizeof text - used, "\n%s", line);
    }
    return text;
}

}  // namespace oru
