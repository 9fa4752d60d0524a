// Loads an installed layout's device manager by path, as an application would,
// and reads the test device modules' call records and the lines logged.
#pragma once

#include "kexon_oru_logger.h"
#include "kexon_unified_sdk_main.h"
#include "kx_module_interface.h"
#include "platform/dynamic_library.h"
#include "test_module_state.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

// The directory of this test program: the layout without a kernel.
inline std::filesystem::path no_kernel_directory()
{
    return platform::module_directory(nullptr);
}

// The layout with the kernel and every kind of test module.
inline std::filesystem::path fixture_directory()
{
    return no_kernel_directory().parent_path() / "device_manager_fixture";
}

inline std::string module_path(const std::filesystem::path& directory, const char* base)
{
    return (directory / platform::module_file_name(base)).string();
}

// The device manager of one layout, bound by name.
class Device_sdk {
    platform::Library library_;  // first: the entry points below are looked up in it

public:
    explicit Device_sdk(const std::filesystem::path& directory) : library_(module_path(directory, "kexon_unified_sdk_main"))
    {
    }
    ~Device_sdk()
    {
        if (library_)
            close_sdk();
    }

    bool loaded() const { return static_cast<bool>(library_); }

    template <class Function>
    Function entry(const char* name) const
    {
        return library_.symbol<Function>(name);
    }

    kx_open_sdk_fn open_sdk = entry<kx_open_sdk_fn>("kx_open_sdk");
    kx_close_sdk_fn close_sdk = entry<kx_close_sdk_fn>("kx_close_sdk");
    kx_get_device_ids_fn get_device_ids = entry<kx_get_device_ids_fn>("kx_get_device_ids");
    kx_get_device_module_ids_fn get_device_module_ids = entry<kx_get_device_module_ids_fn>("kx_get_device_module_ids");
    kx_open_device_fn open_device = entry<kx_open_device_fn>("kx_open_device");
    kx_close_device_fn close_device = entry<kx_close_device_fn>("kx_close_device");
    kx_get_data_fn get_data = entry<kx_get_data_fn>("kx_get_data");
    kx_get_data_fn set_data = entry<kx_get_data_fn>("kx_set_data");
    kx_device_module_get_data_fn module_get_data = entry<kx_device_module_get_data_fn>("kx_device_module_get_data");
    kx_device_module_get_data_fn module_set_data = entry<kx_device_module_get_data_fn>("kx_device_module_set_data");
    kx_module_get_version_fn get_version = entry<kx_module_get_version_fn>("kx_module_get_version");

    // The module names as listed, comma-separated.
    std::string module_ids() const
    {
        char names[256] = {};
        EXPECT_EQ(get_device_module_ids(names, sizeof names), KX_OK);
        return names;
    }
};

// One test module file held loaded by the test, so its record outlives the SDK's load.
class Test_module {
public:
    Test_module(const std::filesystem::path& directory, const char* base)
        : library_(module_path(directory, base))
    {
        auto reset = library_.symbol<test_module_reset_fn>("test_module_reset");
        auto state = library_.symbol<test_module_state_fn>("test_module_state");
        if (reset && state) {
            reset();
            state_ = state();
        }
    }

    Test_module_state& state() { return *state_; }
    int calls(Test_call call) const { return state_->calls[call]; }
    bool loaded() const { return state_ != nullptr; }

private:
    platform::Library library_;
    Test_module_state* state_ = nullptr;
};

// The fixture layout's device manager, not yet opened, with every test module's
// record reset and every line logged captured. The SDK is closed at the end.
class DeviceSdkTest : public ::testing::Test, protected Log_capture {
protected:
    void SetUp() override
    {
        for (const char* base : {"test_device_a", "test_device_b", "test_device_failing", "test_other_type",
                                 "test_null_type", "test_no_type"}) {
            auto& module = modules_[base] = std::make_unique<Test_module>(fixture_directory(), base);
            ASSERT_TRUE(module->loaded()) << base;
        }
        ASSERT_TRUE(sdk.loaded());
        live_logs_before = oru_logger_live_logs();
    }

    void TearDown() override { sdk.close_sdk(); }

    Test_module& module(const std::string& base) { return *modules_.at(base); }

    Device_sdk sdk{fixture_directory()};
    int live_logs_before = 0;

private:
    std::map<std::string, std::unique_ptr<Test_module>> modules_;
};

// The same, opened; the module ids of the fixture are TEST_DEVICE_A and TEST_DEVICE_B.
class OpenDeviceSdkTest : public DeviceSdkTest {
protected:
    void SetUp() override
    {
        DeviceSdkTest::SetUp();
        ASSERT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE) << "the failing module fails the open";
    }
};
