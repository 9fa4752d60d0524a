// A library that imports the planted runtime, as a camera-interface library
// or a module may import its vendor's runtime.
#include "kx_export.h"

extern "C" int kx_planted_runtime_value();

KX_EXPORT int kx_planted_importer_value() { return kx_planted_runtime_value(); }
