// Stands for a vendor's runtime that a library of the SDK imports. Loading it
// leaves a mark file beside it, so a test can tell that it was loaded.
#include "kx_export.h"
#include "platform/directory.h"
#include "platform/dynamic_library.h"

#include <fstream>

namespace {

const bool marked = [] {
    std::ofstream(platform::join_path(platform::module_directory(platform::this_module()), "kx_planted_runtime.loaded"));
    return true;
}();

}  // namespace

KX_EXPORT int kx_planted_runtime_value() { return marked ? 1 : 0; }
