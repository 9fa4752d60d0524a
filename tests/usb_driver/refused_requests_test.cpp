// A file opened as the device: the system's driver refuses every request on it
// at once, as the kernel driver does right after the camera has left the bus,
// which is when the device module closes the device. A close racing writers
// whose requests are refused must still end.
#include "kx_usb_transport.h"
#include "platform/directory.h"
#include "usb_driver/driver_backend.h"

#include "tests/support/barrier.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int rounds = 10;
constexpr int writes_per_writer = 200;

class RefusedRequests : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        std::ofstream(path_) << "not a camera";
        ASSERT_EQ(t_driver_set_backend(nullptr), 1);
    }
    void TearDown() override { platform::remove_regular_file(path_); }

    const std::string path_ = platform::absolute_path("refused_requests_device.bin");
};

// Writers alternate between the command and the control channel.
void write_until_closed(t_dev* dev, int writer, Barrier& start, const std::atomic<bool>& closed)
{
    int channel = writer % 2 ? DEV_CHANNEL_CTL : DEV_CHANNEL_COMM;
    char command[] = "exp?";
    start.arrive_and_wait();
    for (int i = 0; i < writes_per_writer && !closed; ++i)
        EXPECT_EQ(t_dev_write(dev, channel, sizeof command, command), 0);
}

TEST_P(RefusedRequests, CloseRacingRefusedWritesEnds)
{
    const int writers = GetParam();
    for (int round = 0; round < rounds; ++round) {
        t_dev* dev = t_driver_device_create_path(path_.c_str());
        ASSERT_NE(dev, nullptr);
        ASSERT_EQ(t_dev_open(dev), 1) << "the file opens as a device";
        testing::internal::CaptureStdout();  // every refused write leaves a trace line
        Barrier start(static_cast<std::size_t>(writers) + 1);
        std::atomic<bool> closed{false};
        std::vector<std::thread> threads;
        for (int writer = 0; writer < writers; ++writer)
            threads.emplace_back(write_until_closed, dev, writer, std::ref(start), std::cref(closed));
        start.arrive_and_wait();
        std::thread closer([&] {
            EXPECT_EQ(t_dev_close(dev), 1);
            closed = true;
        });
        if (!eventually([&] { return closed.load(); }, std::chrono::seconds(20))) {
            // Nothing can end the stuck close: leave its threads to the process's exit.
            closer.detach();
            for (std::thread& thread : threads)
                thread.detach();
            testing::internal::GetCapturedStdout();
            FAIL() << "t_dev_close never returned (round " << round << ", " << writers << " writers)";
        }
        closer.join();
        for (std::thread& thread : threads)
            thread.join();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(t_driver_device_destroy(dev), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, RefusedRequests, testing::Values(0, 1, 6),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "_writers";
                         });

}  // namespace
