// Opening and closing devices and routing data calls to the module that owns them.
#include "device_sdk_fixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

class DeviceRoutingTest : public OpenDeviceSdkTest {};

TEST_F(DeviceRoutingTest, OpenCreatesOnTheNamedModuleAndCloseDestroysThere)
{
    Device_handle* handle = nullptr;
    ASSERT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0002", &handle), KX_OK);
    ASSERT_NE(handle, nullptr);
    // Only the named module's create runs; B's count staying at 0 shows the name chose the module.
    EXPECT_EQ(module("test_device_a").calls(call_create), 1);
    EXPECT_EQ(module("test_device_b").calls(call_create), 0);
    EXPECT_EQ(sdk.close_device(handle), KX_OK);
    EXPECT_EQ(module("test_device_a").calls(call_destroy), 1);
    EXPECT_EQ(module("test_device_a").state().live_devices, 0);
    // The handle is spent after the first close: the second close is refused and the destroy count
    // below stays at 1.
    EXPECT_EQ(sdk.close_device(handle), KX_ERROR_CLOSE_DEVICE) << "a second close";
    EXPECT_EQ(module("test_device_a").calls(call_destroy), 1);
}

TEST_F(DeviceRoutingTest, OpenFailureAnswers9AndANullHandle)
{
    struct Case {
        const char* module_name;
        const char* device_id;
    };
    int garbage = 0;
    // Names match exactly, so lower case or a trailing space fail like an unknown name; a module
    // that failed to initialise or is of another type opens nothing, and a null name, a null id or
    // an unknown id fail as well.
    for (const Case& tried : {Case{"NO_SUCH_MODULE", "A-0001"}, Case{"test_device_a", "A-0001"},
                              Case{"TEST_DEVICE_A ", "A-0001"}, Case{nullptr, "A-0001"},
                              Case{"TEST_DEVICE_A", "A-9999"}, Case{"TEST_DEVICE_A", nullptr},
                              Case{"TEST_DEVICE_FAILING", "F-0001"}, Case{"TEST_OTHER_TYPE", "A-0001"}}) {
        // A non-null start value, so a null handle afterwards proves that open_device wrote it on
        // failure.
        auto* handle = reinterpret_cast<Device_handle*>(&garbage);  // must be overwritten
        EXPECT_EQ(sdk.open_device(tried.module_name, tried.device_id, &handle), KX_ERROR_OPEN_DEVICE)
            << (tried.module_name ? tried.module_name : "null") << " " << (tried.device_id ? tried.device_id : "null");
        EXPECT_EQ(handle, nullptr);
    }
    // With no place to write the handle the open is refused, and after all these tries no device
    // on A is left alive.
    EXPECT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0001", nullptr), KX_ERROR_OPEN_DEVICE);
    EXPECT_EQ(module("test_device_a").state().live_devices, 0);
}

// Names, pointers, sizes and answers mean something only to the module: the
// device manager hands them through untouched.
TEST_F(DeviceRoutingTest, DataCallsPassArgumentsAndAnswersThroughUnchanged)
{
    Device_handle* handle = nullptr;
    ASSERT_EQ(sdk.open_device("TEST_DEVICE_B", "B-0001", &handle), KX_OK);
    Test_module_state& state = module("test_device_b").state();
    // The pointer the module made on open: per-handle calls must reach it, while module-wide calls
    // pass null instead.
    void* device = state.last_created;

    const char* name = "exp";
    // value has 3 bytes while size is -7, a size no buffer could match, so a pass-through shows
    // the manager neither checks nor adjusts it.
    char value[3];
    struct Case {
        const char* call;
        std::function<int()> make;
        Test_call seen_as;
        void* device;
    };
    const Case cases[] = {
        {"get_data", [&] { return sdk.get_data(handle, name, value, -7); }, call_get_data, device},
        {"set_data", [&] { return sdk.set_data(handle, name, value, -7); }, call_set_data, device},
        {"module get", [&] { return sdk.module_get_data("TEST_DEVICE_B", name, value, -7); }, call_get_module_data,
         nullptr},
        {"module set", [&] { return sdk.module_set_data("TEST_DEVICE_B", name, value, -7); }, call_set_module_data,
         nullptr},
    };
    int answer = 4242;
    for (const Case& tried : cases) {
        // Answers run from 4243 to 4246, a different one per call, so a match cannot come from an
        // earlier call; last_data_call is cleared so each field must come from this one.
        state.data_answer = ++answer;
        state.last_data_call = {};
        EXPECT_EQ(tried.make(), answer) << tried.call;
        // Each kind is called once in this loop, so its count is exactly 1.
        EXPECT_EQ(state.calls[tried.seen_as], 1) << tried.call;
        EXPECT_EQ(state.last_data_call.device, tried.device) << tried.call;
        EXPECT_EQ(state.last_data_call.name, name) << tried.call;
        EXPECT_EQ(state.last_data_call.value, value) << tried.call;
        EXPECT_EQ(state.last_data_call.size, -7) << tried.call;
    }
    // A received none of the calls, so routing by handle and by module name both reached B alone.
    EXPECT_EQ(module("test_device_a").calls(call_get_data) + module("test_device_a").calls(call_get_module_data), 0);
    EXPECT_EQ(sdk.close_device(handle), KX_OK);
}

TEST_F(DeviceRoutingTest, NullHandlesAndUnknownModulesAnswerStatus)
{
    int value = 0;
    EXPECT_EQ(sdk.get_data(nullptr, "exp", &value, sizeof value), KX_ERROR_GET_DATA);
    EXPECT_EQ(sdk.set_data(nullptr, "exp", &value, sizeof value), KX_ERROR_SET_DATA);
    EXPECT_EQ(sdk.module_get_data("NO_SUCH_MODULE", "version", &value, sizeof value), KX_ERROR_GET_DATA);
    EXPECT_EQ(sdk.module_set_data("NO_SUCH_MODULE", "version", &value, sizeof value), KX_ERROR_SET_DATA);
    EXPECT_EQ(sdk.module_get_data(nullptr, "version", &value, sizeof value), KX_ERROR_GET_DATA);
    EXPECT_EQ(sdk.module_set_data(nullptr, "version", &value, sizeof value), KX_ERROR_SET_DATA);
    // A null handle is refused and, unlike the refused data calls, logs exactly one error line.
    EXPECT_EQ(sdk.close_device(nullptr), KX_ERROR_CLOSE_DEVICE);
    auto failed = lines_saying("Failed to close device 0!");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, ORU_LOG_ERROR);
}

// The manager holds no lock across a module's calls (the module orders its own):
// opens, closes and listings on eight threads at once each succeed.
TEST_F(DeviceRoutingTest, EightThreadsOpeningClosingAndListingDevicesAtOnce)
{
    constexpr int threads = 8;
    constexpr int rounds = 50;
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Even threads use A and odd ones B, so each module gets four threads.
            bool on_a = t % 2 == 0;
            for (int round = 0; round < rounds; ++round) {
                Device_handle* handle = nullptr;
                // The || stops after a failed open, so close is never tried on a handle the open
                // did not give.
                if (sdk.open_device(on_a ? "TEST_DEVICE_A" : "TEST_DEVICE_B", on_a ? "A-0001" : "B-0001", &handle) !=
                        KX_OK ||
                    sdk.close_device(handle) != KX_OK)
                    ++failures;
                char ids[512];
                // Rounds 0, 10, 20, 30 and 40 also list, five listings per thread running among
                // the other threads' opens and closes.
                if (round % 10 == 0 && sdk.get_device_ids(ids, sizeof ids) != KX_OK)
                    ++failures;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ(failures, 0);
    for (const char* base : {"test_device_a", "test_device_b"}) {
        Test_module_state& state = module(base).state();
        // Four threads times 50 rounds give 200 creates and 200 destroys per module, with none
        // left alive.
        EXPECT_EQ(state.calls[call_create], threads / 2 * rounds) << base;
        EXPECT_EQ(state.calls[call_destroy], threads / 2 * rounds) << base;
        EXPECT_EQ(state.live_devices, 0) << base;
    }
}

}  // namespace
