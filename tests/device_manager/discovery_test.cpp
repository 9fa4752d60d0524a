// Discovery over a directory mixing device modules, modules of other kinds,
// a module that fails to initialise and a file that is no module at all.
#include "device_sdk_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

TEST_F(DeviceSdkTest, DiscoveryKeepsOnlyDeviceModulesThatInitialise)
{
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    std::vector<std::string> names = split(sdk.module_ids(), ',');
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TEST_DEVICE_A", "TEST_DEVICE_B"}));

    struct Expected {
        const char* base;
        int initialisations;
        int uninitialisations;
    };
    // The failing one is uninitialised at once; another type, a null type or no type is never initialised.
    for (Expected expected : {Expected{"test_device_a", 1, 0}, Expected{"test_device_b", 1, 0},
                              Expected{"test_device_failing", 1, 1}, Expected{"test_other_type", 0, 0},
                              Expected{"test_null_type", 0, 0}, Expected{"test_no_type", 0, 0}}) {
        EXPECT_EQ(module(expected.base).calls(call_initialize), expected.initialisations) << expected.base;
        EXPECT_EQ(module(expected.base).calls(call_uninitialize), expected.uninitialisations) << expected.base;
    }
}

TEST_F(DeviceSdkTest, ModuleFailingToInitialiseIsReportedAndTheOthersStayUsable)
{
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);

    auto failed = lines_saying("Failed to initialize module TEST_DEVICE_FAILING");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, ORU_LOG_ERROR);
    EXPECT_EQ(failed[0].module_id, "KEXON_UNIFIED_SDK_MAIN");
    EXPECT_EQ(failed[0].function, "Device_manager::Process_module");
    auto manager = lines_saying("Failed to initialize the device manager!");
    ASSERT_EQ(manager.size(), 1u);
    EXPECT_EQ(manager[0].level, ORU_LOG_ERROR);
    EXPECT_TRUE(lines_saying("Successfully opened the SDK!").empty());

    int value = 0;
    EXPECT_EQ(sdk.module_get_data("TEST_DEVICE_FAILING", "name", &value, sizeof value), KX_ERROR_GET_DATA);
    Device_handle* handle = nullptr;
    EXPECT_EQ(sdk.open_device("TEST_DEVICE_FAILING", "F-0001", &handle), KX_ERROR_OPEN_DEVICE);
    EXPECT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0001", &handle), KX_OK);
    EXPECT_EQ(sdk.close_device(handle), KX_OK);
}

// A module of the same file name already loaded from elsewhere must not stand
// in for the file found in the device manager's directory.
TEST(DeviceDiscovery, LoadsModulesFromTheDirectoryTheyWereFoundIn)
{
    Test_module decoy(no_kernel_directory(), "test_device_a");  // loaded first, so a bare name finds it
    ASSERT_TRUE(decoy.loaded());
    Device_sdk sdk(fixture_directory());
    ASSERT_TRUE(sdk.loaded());
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    std::vector<std::string> names = split(sdk.module_ids(), ',');
    EXPECT_THAT(names, ::testing::Contains("TEST_DEVICE_A"));
    EXPECT_THAT(names, ::testing::Not(::testing::Contains("TEST_DEVICE_DECOY")));
    EXPECT_EQ(sdk.close_sdk(), KX_OK);
    EXPECT_EQ(decoy.calls(call_initialize), 0);
}

}  // namespace
