// Opening and closing a streaming device many times leaves no thread or memory behind.
#include "platform/process_usage.h"
#include "sim_bus_fixture.h"
#include "tests/support/held_memory.h"

#include <vector>

using OpenCloseCycle = SimBus;

namespace {

void cycle(const std::string& path)
{
    t_dev* dev = t_driver_device_create_path(path.c_str());
    ASSERT_NE(dev, nullptr);
    t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_CHANNEL_ASYNC, nullptr, 0, nullptr, 0);
    ASSERT_EQ(t_dev_open(dev), 1);
    ASSERT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 3, "id"), 1);
    ASSERT_EQ(t_dev_close(dev), 1);
    ASSERT_EQ(t_driver_device_destroy(dev), 1);
}

}  // namespace

TEST_F(OpenCloseCycle, TwoHundredCyclesGrowNeitherThreadsNorMemory)
{
    std::string device = path_of(plug());
    for (int i = 0; i < 20; ++i)
        cycle(device);  // warm up: lazily created runtime state
    std::size_t threads = platform::process_thread_count();
    std::size_t memory = camera_test::held_memory();
    ASSERT_GT(threads, 0u);
    ASSERT_GT(memory, 0u);
    for (int i = 0; i < 200; ++i) {
        cycle(device);
        if (HasFatalFailure())
            return;
    }
    // A worker that outlived its close would show here; so would a lost pool,
    // or a single lost transfer (at least two pages a cycle: 1.6 MiB).
    EXPECT_TRUE(eventually([&] { return platform::process_thread_count() <= threads; }))
        << platform::process_thread_count() << " threads, " << threads << " before";
    std::size_t now = camera_test::held_memory();
    std::size_t grown = now > memory ? now - memory : 0;
    EXPECT_LT(grown, 1024u * 1024) << "memory grew by " << grown << " bytes over 200 cycles";
}
