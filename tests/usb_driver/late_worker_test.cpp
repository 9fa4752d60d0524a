// A DATA worker held up inside a submission past close's wait for it: that
// close fails and keeps the device open; the next one, once the worker is
// free, releases everything exactly once.
#include "sim_bus_fixture.h"

using LateWorker = SimBus;

namespace {

constexpr int data_in = 0x83;

}  // namespace

TEST_F(LateWorker, ACloseAfterOneThatFailedReleasesTheDeviceForTheNextOpen)
{
    int device = plug();
    ASSERT_EQ(kx_sim_usb_bus_block_submissions(device, data_in, 1), 1);
    t_dev* dev = open_streaming(device);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(eventually([&] { return kx_sim_usb_bus_blocked_submissions(device) == 1; }));
    EXPECT_EQ(t_dev_close(dev), 0);
    t_dev* next = create(device);
    ASSERT_NE(next, nullptr);
    t_dev_ioctl(next, DEV_CHANNEL_DATA, DEV_IOCTL_CHANNEL_ASYNC, nullptr, 0, nullptr, 0);
    EXPECT_EQ(t_dev_open(next), 0) << "the failed close let the device go";

    kx_sim_usb_bus_block_submissions(device, data_in, 0);
    EXPECT_TRUE(eventually([&] { return t_dev_close(dev) == 1; }));
    EXPECT_EQ(t_dev_close(dev), 1) << "closed already";
    EXPECT_EQ(t_driver_device_destroy(dev), 1);
    ASSERT_EQ(t_dev_open(next), 1);
    EXPECT_TRUE(eventually([&] { return kx_sim_usb_bus_pending_requests(device, data_in) == 4; }));
    EXPECT_EQ(t_driver_device_destroy(next), 1);
}
