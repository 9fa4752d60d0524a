// oru_sdk as an application reaches it: loaded by file name, used through its
// exports only.
#pragma once

#include <string>

#include "oru_sdk.h"
#include "platform/dynamic_library.h"

// The C++ name under which `const char* get_version_str()` is exported.
inline constexpr const char* decorated_get_version_str = "_Z15get_version_strv";

class Sdk_library {
    // Loaded before the exports below are looked up in it.
    platform::Library library_;

public:
    using Create = OruSDK* (*)();
    using Destroy = void (*)(OruSDK*);
    using Set_connect_callback = bool (*)(OruCameraConnectCallback, void*);
    using Version = const char* (*)();

    explicit Sdk_library(const std::string& name = platform::module_file_name("oru_sdk")) : library_(name) {}

    explicit operator bool() const { return static_cast<bool>(library_); }

    Create create = library_.symbol<Create>("oru_create_sdk");
    Destroy destroy = library_.symbol<Destroy>("oru_destroy_sdk");
    Set_connect_callback set_connect_callback = library_.symbol<Set_connect_callback>("oru_set_camera_connect_callback");
    Version version = library_.symbol<Version>("get_version_str");
    Version decorated_version = library_.symbol<Version>(decorated_get_version_str);
};
