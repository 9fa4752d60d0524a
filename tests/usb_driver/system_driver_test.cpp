// The operating system's own driver where no camera is attached (on Windows
// the real device-setup and file calls run; elsewhere there is no driver):
// nothing is found, and every call on the transport answers cleanly.
#include "kx_usb_transport.h"
#include "platform/usb_driver.h"
#include "usb_driver/driver_backend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* absent_path = "\\\\?\\usb#vid_1a2b&pid_4001#absent";

void count_path(void* context, const char*) { ++*static_cast<int*>(context); }

TEST(SystemDriver, EnumeratesNoDeviceAndOpensNoPath)
{
    const platform::Usb_driver& driver = platform::system_usb_driver();
    int paths = 0;
    EXPECT_TRUE(driver.enumerate(platform::usb_driver_interface_class, count_path, &paths));
    EXPECT_EQ(paths, 0);
    EXPECT_EQ(driver.open(absent_path), nullptr);
}

TEST(SystemDriver, TheTransportOnItFindsNothingAndAnswersCleanly)
{
    ASSERT_EQ(t_driver_set_backend(nullptr), 1);
    EXPECT_EQ(t_driver_get_num_devices(), 0);
    char path[T_DEV_MAX_PATH + 1] = "untouched";
    EXPECT_EQ(t_driver_device_path(0, path, sizeof path), 0);
    EXPECT_EQ(t_driver_device_create(0), nullptr);

    t_dev* dev = t_driver_device_create_path(absent_path);
    ASSERT_NE(dev, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(t_dev_open(dev), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("t_dev_open() - CreateFile("), std::string::npos) << out;
    EXPECT_EQ(t_dev_read(dev, DEV_CHANNEL_COMM, 16, path, 10), 0);
    EXPECT_EQ(t_driver_device_destroy(dev), 1);
}

}  // namespace
