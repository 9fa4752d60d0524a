// Opening and closing the device SDK: a missing kernel, repeated opens and
// closes, devices left open, and everything taken at open given back at close.
#include "device_sdk_fixture.h"

#include <cstring>

namespace {

// The three modules an open is expected to initialise and a close to uninitialise. Modules of
// another type, a null type or no type must get no initialise at all.
const char* const initialised_modules[] = {"test_device_a", "test_device_b", "test_device_failing"};

// Checks that initialise and uninitialise each reached the module exactly the given number of
// times. It also checks that the module got no other call while those two counts were equal, that
// is, outside an open.
void expect_balanced(Test_module& module, int initialisations)
{
    EXPECT_EQ(module.calls(call_initialize), initialisations);
    EXPECT_EQ(module.calls(call_uninitialize), initialisations);
    EXPECT_EQ(module.state().calls_while_uninitialised, 0);
}

// With no kernel in the directory, the SDK library still loads. Open answers KX_ERROR_OPEN_MODULE,
// the same status it gives in the fixture's directory, but here nothing stays open: queries answer
// their closed statuses, no handle comes back and no logger outlives the close.
TEST(DeviceSdkWithoutKernel, OpenFailsWith3AndLeavesNothingOpen)
{
    int live_logs_before = oru_logger_live_logs();
    Device_sdk sdk(no_kernel_directory());
    ASSERT_TRUE(sdk.loaded());
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);

    char names[64];
    EXPECT_EQ(sdk.get_device_module_ids(names, sizeof names), KX_ERROR_INITIALIZATION);
    // names was never initialised, so this holds only if the refused call still writes an empty
    // string into the buffer.
    EXPECT_STREQ(names, "");
    Device_handle* handle = nullptr;
    EXPECT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0001", &handle), KX_ERROR_OPEN_DEVICE);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(sdk.close_sdk(), KX_OK);
    EXPECT_EQ(oru_logger_live_logs(), live_logs_before);
}

// Every entry point answers its status while the SDK is closed, before any
// open and after a close; nothing touches the kernel that is gone.
TEST_F(DeviceSdkTest, EntryPointsAnswerStatusWhileClosed)
{
    // The same checks run twice: on an SDK never opened, then on one opened and closed again.
    for (bool opened_before : {false, true}) {
        if (opened_before) {
            // The status is not checked: in this directory open answers KX_ERROR_OPEN_MODULE
            // although the SDK does open.
            sdk.open_sdk();
            sdk.close_sdk();
        }
        char text[64];
        int value = 0;
        // open_device fails below and leaves handle null, so the handle calls after it all get a
        // null handle.
        Device_handle* handle = nullptr;
        EXPECT_EQ(sdk.get_device_ids(text, sizeof text), KX_ERROR_INITIALIZATION);
        EXPECT_EQ(sdk.get_device_module_ids(text, sizeof text), KX_ERROR_INITIALIZATION);
        EXPECT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0001", &handle), KX_ERROR_OPEN_DEVICE);
        EXPECT_EQ(sdk.close_device(handle), KX_ERROR_CLOSE_DEVICE);
        EXPECT_EQ(sdk.get_data(handle, "name", &value, sizeof value), KX_ERROR_GET_DATA);
        EXPECT_EQ(sdk.set_data(handle, "name", &value, sizeof value), KX_ERROR_SET_DATA);
        EXPECT_EQ(sdk.module_get_data("TEST_DEVICE_A", "name", &value, sizeof value), KX_ERROR_GET_DATA);
        EXPECT_EQ(sdk.module_set_data("TEST_DEVICE_A", "name", &value, sizeof value), KX_ERROR_SET_DATA);
        // The version is answered whether or not the SDK is open.
        EXPECT_STREQ(sdk.get_version(), "1.1.0.0_CC_VERSION");
        EXPECT_EQ(sdk.close_sdk(), KX_OK);
    }
}

// A second open answers the first open's status and initialises no module again. One close then
// uninitialises each module once and leaves the SDK closed, so opens are not counted against
// closes.
TEST_F(DeviceSdkTest, OpenWhileOpenDoesNotInitialiseModulesAgain)
{
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE) << "still the state of the first open";
    for (const char* base : initialised_modules)
        EXPECT_EQ(module(base).calls(call_initialize), 1) << base;
    EXPECT_EQ(sdk.close_sdk(), KX_OK);
    for (const char* base : initialised_modules)
        expect_balanced(module(base), 1);
    char names[64];
    EXPECT_EQ(sdk.get_device_module_ids(names, sizeof names), KX_ERROR_INITIALIZATION) << "one close closes";
}

// After a close and a reopen the module ids are listed the same and devices open again. Each
// module ends with two initialise and two uninitialise calls.
TEST_F(DeviceSdkTest, ReopenAfterCloseFindsTheSameModules)
{
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    std::string first = sdk.module_ids();
    EXPECT_EQ(sdk.close_sdk(), KX_OK);
    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    EXPECT_EQ(sdk.module_ids(), first);
    Device_handle* handle = nullptr;
    EXPECT_EQ(sdk.open_device("TEST_DEVICE_B", "B-0001", &handle), KX_OK);
    EXPECT_EQ(sdk.close_device(handle), KX_OK);
    EXPECT_EQ(sdk.close_sdk(), KX_OK);
    for (const char* base : initialised_modules)
        expect_balanced(module(base), 2);
}

// Closing with two devices open destroys each once. expect_balanced shows each destroy arrived
// while its module was still initialised.
TEST_F(DeviceSdkTest, CloseWithDevicesOpenDestroysThemBeforeTheirModules)
{
    ASSERT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    Device_handle* a = nullptr;
    Device_handle* b = nullptr;
    ASSERT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0002", &a), KX_OK);
    ASSERT_EQ(sdk.open_device("TEST_DEVICE_B", "B-0001", &b), KX_OK);
    EXPECT_EQ(sdk.close_sdk(), KX_OK);

    for (const char* base : {"test_device_a", "test_device_b"}) {
        EXPECT_EQ(module(base).calls(call_destroy), 1) << base;
        EXPECT_EQ(module(base).state().live_devices, 0) << base;
        expect_balanced(module(base), 1);
    }
    // The handles are gone with the SDK: using them answers a status.
    int value = 0;
    EXPECT_EQ(sdk.get_data(a, "name", &value, sizeof value), KX_ERROR_GET_DATA);
    EXPECT_EQ(sdk.close_device(b), KX_ERROR_CLOSE_DEVICE);
    // The stale handle never reaches the module: its destroy count stays at one.
    EXPECT_EQ(module("test_device_b").calls(call_destroy), 1);
}

// A cycle with a device opened, listed and closed gives back every initialise and logger taken at
// open. It writes the closing line exactly once.
TEST_F(DeviceSdkTest, CloseGivesBackEveryInitialisationAndLogger)
{
    ASSERT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    EXPECT_GT(oru_logger_live_logs(), live_logs_before) << "the device manager and the kernel log";
    Device_handle* handle = nullptr;
    ASSERT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0001", &handle), KX_OK);
    char ids[512];
    EXPECT_EQ(sdk.get_device_ids(ids, sizeof ids), KX_OK);
    EXPECT_EQ(sdk.close_device(handle), KX_OK);
    EXPECT_EQ(sdk.close_sdk(), KX_OK);

    for (const char* base : initialised_modules)
        expect_balanced(module(base), 1);
    // These modules must never get an initialise call.
    for (const char* base : {"test_other_type", "test_null_type", "test_no_type"})
        EXPECT_EQ(module(base).calls(call_initialize), 0) << base;
    EXPECT_EQ(oru_logger_live_logs(), live_logs_before);
    EXPECT_EQ(lines_saying("About to close the SDK!").size(), 1u);
}

}  // namespace

// The kernel counts its binders: the device manager's close leaves a second
// binder (as the camera API would be) with the kernel and its own logger.
TEST_F(DeviceSdkTest, ClosingLeavesTheKernelToItsOtherBinder)
{
    // The kernel is loaded and initialised straight from the fixture's directory, so this test
    // holds it as a second binder beside the device manager.
    platform::Library kernel(module_path(fixture_directory(), "kexon_unified_sdk_kernel"));
    ASSERT_TRUE(kernel);
    ASSERT_EQ(kernel.symbol<kx_module_initialize_fn>("kx_module_initialize")(), KX_OK);
    auto get_function = kernel.symbol<kx_get_function_fn>("kx_get_function");
    // Static, so get_logger and free_logger see the same addresses; the kernel's registry keys
    // loggers by address.
    static const char module_id[] = "OTHER_BINDER";
    static const char group_id[] = "";
    void* logger = reinterpret_cast<kx_get_logger_fn>(get_function("get_logger"))(module_id, group_id);
    int logs_with_other_binder = oru_logger_live_logs();

    EXPECT_EQ(sdk.open_sdk(), KX_ERROR_OPEN_MODULE);
    EXPECT_EQ(sdk.close_sdk(), KX_OK);

    // The kernel still hands out services after the SDK's close, so it stays initialised while
    // another binder holds it.
    EXPECT_NE(get_function("mem_alloc"), nullptr) << "the kernel is still initialised";
    EXPECT_EQ(oru_logger_live_logs(), logs_with_other_binder);
    reinterpret_cast<kx_log_fn>(get_function("log_error"))(logger, "other.cpp", 1, "other", "other binder writes");
    EXPECT_EQ(lines_saying("other binder writes").size(), 1u);

    reinterpret_cast<kx_free_logger_fn>(get_function("free_logger"))(module_id, group_id);
    EXPECT_EQ(kernel.symbol<kx_module_uninitialize_fn>("kx_module_uninitialize")(), KX_OK);
    // Only this binder's own uninitialise makes the kernel stop answering services.
    EXPECT_EQ(get_function("mem_alloc"), nullptr) << "the last binder is gone";
}
