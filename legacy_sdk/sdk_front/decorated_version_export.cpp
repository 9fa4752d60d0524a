// The second get_version_str export: the same name with C++ linkage, as
// applications that declared it `const char* get_version_str()` import it.
// This file must not see oru_sdk.h, whose get_version_str has C linkage.
#ifdef _WIN32
#define ORU_CXX_EXPORT __declspec(dllexport)
#else
#define ORU_CXX_EXPORT __attribute__((visibility("default")))
#endif

ORU_CXX_EXPORT const char* get_version_str() { return "oru_sdk.dll version 0.000003"; }
