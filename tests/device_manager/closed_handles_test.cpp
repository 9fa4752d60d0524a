// Handles after their device was closed: calls on them reach no module, and a
// close waits for the calls still inside the device.
#include "device_sdk_fixture.h"
#include "tests/support/barrier.h"

#include <thread>
#include <vector>

namespace {

class ClosedHandleTest : public OpenDeviceSdkTest {
protected:
    Device_handle* open_a()
    {
        Device_handle* handle = nullptr;
        EXPECT_EQ(sdk.open_device("TEST_DEVICE_A", "A-0001", &handle), KX_OK);
        return handle;
    }
    Test_module_state& state() { return module("test_device_a").state(); }
};

TEST_F(ClosedHandleTest, DataCallsOnAClosedHandleAnswerStatusAndReachNoDevice)
{
    Device_handle* handle = open_a();
    ASSERT_EQ(sdk.close_device(handle), KX_OK);
    int value = 0;
    EXPECT_EQ(sdk.get_data(handle, "exp", &value, sizeof value), KX_ERROR_GET_DATA);
    EXPECT_EQ(sdk.set_data(handle, "exp", &value, sizeof value), KX_ERROR_SET_DATA);
    EXPECT_EQ(state().calls[call_get_data] + state().calls[call_set_data], 0);
    EXPECT_EQ(state().calls_on_dead_devices, 0);
}

// Handles are never handed out twice, so a stale one is refused instead of
// acting on the device opened after it.
TEST_F(ClosedHandleTest, AClosedHandleNeverReachesADeviceOpenedLater)
{
    for (int round = 0; round < 20; ++round) {
        Device_handle* closed = open_a();
        ASSERT_EQ(sdk.close_device(closed), KX_OK);
        Device_handle* open = open_a();
        EXPECT_NE(open, closed) << "round " << round;
        int value = 0;
        EXPECT_EQ(sdk.get_data(closed, "exp", &value, sizeof value), KX_ERROR_GET_DATA) << "round " << round;
        EXPECT_EQ(sdk.close_device(closed), KX_ERROR_CLOSE_DEVICE) << "round " << round;
        EXPECT_EQ(sdk.get_data(open, "exp", &value, sizeof value), KX_OK) << "round " << round;
        ASSERT_EQ(sdk.close_device(open), KX_OK) << "round " << round;
    }
    EXPECT_EQ(state().calls[call_get_data], 20);
    EXPECT_EQ(state().live_devices, 0);
}

// Eight threads call into a device while it is closed: each call either runs
// on the live device or is refused, and the device is never destroyed under one.
TEST_F(ClosedHandleTest, CloseWaitsForTheDataCallsInsideTheDevice)
{
    constexpr int callers = 8;
    constexpr int rounds = 50;
    constexpr int calls = 50;  // a bound: the close competes with the callers for the handle table
    Device_handle* handle = nullptr;
    Barrier start(callers + 1), done(callers + 1);
    std::vector<int> unexpected(callers, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < callers; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                start.arrive_and_wait();
                int refused = t % 2 ? KX_ERROR_SET_DATA : KX_ERROR_GET_DATA;
                for (int call = 0; call < calls; ++call) {
                    int value = 0;
                    int status = t % 2 ? sdk.set_data(handle, "gain", &value, sizeof value)
                                       : sdk.get_data(handle, "exp", &value, sizeof value);
                    unexpected[t] += status != KX_OK && status != refused;
                }
                done.arrive_and_wait();
            }
        });
    }
    int close_failures = 0;
    for (int round = 0; round < rounds; ++round) {
        handle = open_a();
        start.arrive_and_wait();
        close_failures += sdk.close_device(handle) != KX_OK;
        done.arrive_and_wait();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(close_failures, 0);
    EXPECT_EQ(std::vector<int>(callers, 0), unexpected);
    EXPECT_EQ(state().destroyed_under_call, 0);
    EXPECT_EQ(state().calls_on_dead_devices, 0);
    EXPECT_EQ(state().live_devices, 0);
}

}  // namespace
