// A library that the SDK loads never takes its own imports from the current
// directory. Each case runs one stack from a module directory that holds a
// library importing kx_planted_runtime.dll, while that runtime lies only in
// the current directory: the device manager's scan loads every library of its
// directory; the legacy camera manager loads its camera-interface libraries
// by name.
#include "platform/directory.h"
#include "platform/dynamic_library.h"

#include "kx_camera_sdk.h"
#include "tests/legacy_sdk/sdk_front/sdk_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void open_and_close_the_current_stack(const fs::path& directory)
{
    platform::Library sdk((directory / "kexon_oru_camera_sdk.dll").string());
    ASSERT_TRUE(sdk);
    auto open = sdk.symbol<decltype(&kx_camera_open_sdk)>("kx_camera_open_sdk");
    auto close = sdk.symbol<decltype(&kx_camera_close_sdk)>("kx_camera_close_sdk");
    ASSERT_TRUE(open && close);
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(close(), 0);
}

void count_legacy_cameras(const fs::path& directory)
{
    Sdk_library library((directory / "oru_sdk.dll").string());
    ASSERT_TRUE(library && library.create && library.destroy);
    OruSDK* sdk = library.create();
    ASSERT_NE(sdk, nullptr);
    EXPECT_TRUE(sdk->Open());
    EXPECT_EQ(sdk->GetNumberOfCameras(), 0);
    library.destroy(sdk);
}

struct Planted_case {
    const char* label;
    const char* module_directory;  // beside the test program
    void (*run)(const fs::path& directory);
};

const Planted_case planted_cases[] = {
    {"device_manager_scan", "planted_import/device_scan", open_and_close_the_current_stack},
    {"camera_interface_library", "planted_import/interface_library", count_legacy_cameras},
};

class PlantedImport : public testing::TestWithParam<Planted_case> {};

TEST_P(PlantedImport, IsNotLoadedFromTheCurrentDirectory)
{
    const fs::path build = platform::module_directory(nullptr);
    const fs::path current = build / "planted_import" / "current";
    const fs::path mark = current / "kx_planted_runtime.loaded";
    ASSERT_TRUE(fs::exists(current / "kx_planted_runtime.dll"));
    fs::remove(mark);
    const fs::path before = fs::current_path();
    fs::current_path(current);
    GetParam().run(build / GetParam().module_directory);
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(mark)) << "the planted runtime was loaded from the current directory";
    fs::remove(mark);
}

INSTANTIATE_TEST_SUITE_P(Stacks, PlantedImport, testing::ValuesIn(planted_cases),
                         [](const testing::TestParamInfo<Planted_case>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
