// Enumeration through the simulated bus: id filter, device table, its bounds.
#include "sim_bus_fixture.h"

#include <cctype>
#include <cstring>
#include <string>

using Enumeration = SimBus;

// Three devices go on the bus and only the first carries both filter ids; each of the other two
// shares exactly one id with the filter, so a filter that checked either id alone would count them
// too.
TEST_F(Enumeration, CountsOnlyDevicesWhoseVendorAndProductBothMatch)
{
    int matching = plug();
    plug(0x04B4, test_product_id);
    plug(test_vendor_id, 0x00F1);
    ASSERT_EQ(t_driver_get_num_devices(), 1);
    std::uint32_t vendor = 0, product = 0;
    ASSERT_EQ(t_driver_device_vid_pid(0, &vendor, &product), 1);
    EXPECT_EQ(vendor, test_vendor_id);
    EXPECT_EQ(product, test_product_id);
    char path[T_DEV_MAX_PATH + 1];
    ASSERT_EQ(t_driver_device_path(0, path, sizeof path), 1);
    // The table's path is the simulated path upper-cased, so the expected string is upper-cased
    // the same way before the comparison.
    std::string expected = path_of(matching);
    for (char& c : expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(path, expected);
    // The ids appear as four upper-case hex digits: test_vendor_id 0x1A2B gives "1A2B" and
    // test_product_id 0x4001 gives "4001".
    EXPECT_NE(std::string(path).find("VID_1A2B&PID_4001"), std::string::npos);
}

TEST_F(Enumeration, MatchesIdsWithHexLettersInThem)
{
    // Both ids hold hex letters and leading zeros, so a match must work on the numeric value or
    // exact hex spelling, not on decimal digits or trimmed text.
    std::uint32_t vendor = 0x04B4, product = 0x00F1;
    t_driver_config(T_DRIVER_CONFIG_VENDOR_ID, 0, &vendor);
    t_driver_config(T_DRIVER_CONFIG_PRODUCT_ID, 0, &product);
    plug(0x04B4, 0x00F1);
    EXPECT_EQ(t_driver_get_num_devices(), 1);
}

TEST_F(Enumeration, KeepsAtMostEightDevices)
{
    // Each plug answers a positive id, so all nine devices reach the bus while the table keeps
    // eight.
    for (int i = 0; i < 9; ++i)
        ASSERT_GT(plug(), 0);
    EXPECT_EQ(t_driver_get_num_devices(), 8);
    // Indexes 0 to 7 must all create a device, so the eight kept entries fill the table without
    // gaps.
    for (int index = 0; index < 8; ++index) {
        t_dev* dev = t_driver_device_create(index);
        EXPECT_NE(dev, nullptr) << index;
        t_driver_device_destroy(dev);
    }
}

TEST_F(Enumeration, UnpluggedDevicesDropOutOfTheTable)
{
    int first = plug();
    plug();
    ASSERT_EQ(t_driver_get_num_devices(), 2);
    // No rescan call sits between unplug and count, so each count reflects the bus as it is at
    // that moment.
    kx_sim_usb_bus_unplug(first);
    EXPECT_EQ(t_driver_get_num_devices(), 1);
    kx_sim_usb_bus_plug_back(first);
    EXPECT_EQ(t_driver_get_num_devices(), 2);
}

TEST_F(Enumeration, ConfigRefusesUnknownTypesAndNullValues)
{
    std::uint32_t value = 0x1111;
    // Type 3 is not one of the config types, and the second call passes a null value; both calls
    // answer 0.
    EXPECT_EQ(t_driver_config(3, 0, &value), 0);
    EXPECT_EQ(t_driver_config(T_DRIVER_CONFIG_VENDOR_ID, 0, nullptr), 0);
    // The device plugged here uses the SetUp ids, so a count of 1 shows that neither refused call
    // replaced the filter.
    plug();
    EXPECT_EQ(t_driver_get_num_devices(), 1) << "the filter must not have changed";
}

// Every index outside the table answers failure with its error line, never an overflow.
TEST_F(Enumeration, IndexesOutsideTheTableAreRefused)
{
    plug();
    ASSERT_EQ(t_driver_get_num_devices(), 1);
    // -1 is negative, 1 equals the count, 8 equals the table size and 1000 lies far past it; the
    // count of 1 appears in both error lines as the limit.
    for (int index : {-1, 1, 8, 1000}) {
        SCOPED_TRACE(index);
        std::uint32_t vendor = 0, product = 0;
        char path[T_DEV_MAX_PATH + 1];
        testing::internal::CaptureStdout();
        EXPECT_EQ(t_driver_device_vid_pid(index, &vendor, &product), 0);
        EXPECT_EQ(t_driver_device_path(index, path, sizeof path), 0);
        EXPECT_EQ(t_driver_device_create(index), nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        // t_driver_device_vid_pid writes one line, and a line with the "[USB.DLL]" prefix must
        // also appear among the captured output.
        EXPECT_NE(out.find("***ERROR*** - t_driver_device_vid_pid() - index:" + std::to_string(index) +
                           " is out of range 1\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("[USB.DLL] index:" + std::to_string(index) + " is out of range (1)\n"), std::string::npos)
            << out;
    }
}

TEST_F(Enumeration, PathsThatDoNotFitAreRefused)
{
    plug();
    ASSERT_EQ(t_driver_get_num_devices(), 1);
    // A 16-byte buffer is too small for the simulated path, and the call answers 0.
    char small[16];
    EXPECT_EQ(t_driver_device_path(0, small, sizeof small), 0);
    // The message "path length:256 is out of range 255" shows that T_DEV_MAX_PATH is 255 and that
    // the limit is inclusive.
    std::string too_long(T_DEV_MAX_PATH + 1, 'A');
    testing::internal::CaptureStdout();
    EXPECT_EQ(t_driver_device_create_path(too_long.c_str()), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("path length:256 is out of range 255"), std::string::npos) << out;
    // A path of exactly T_DEV_MAX_PATH characters is still accepted.
    t_dev* longest = t_driver_device_create_path(std::string(T_DEV_MAX_PATH, 'A').c_str());
    EXPECT_NE(longest, nullptr);
    t_driver_device_destroy(longest);
}
