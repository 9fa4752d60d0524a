// Tests against the transport running on the simulated bus.
#pragma once

#include "kx_sim_usb_bus.h"
#include "kx_usb_transport.h"

#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// SetUp gives these ids to the filter, and plug uses them by default, so a default plug always
// matches.
constexpr std::uint16_t test_vendor_id = 0x1A2B;
constexpr std::uint16_t test_product_id = 0x4001;

class SimBus : public ::testing::Test {
protected:
    // The bus is attached before the filter is set, and the count of header faults is taken last
    // as the baseline.
    void SetUp() override
    {
        ASSERT_EQ(kx_sim_usb_bus_attach(), 1);
        std::uint32_t vendor = test_vendor_id, product = test_product_id;
        t_driver_config(T_DRIVER_CONFIG_VENDOR_ID, 0, &vendor);
        t_driver_config(T_DRIVER_CONFIG_PRODUCT_ID, 0, &product);
        faults_before_ = kx_sim_usb_bus_header_faults();
    }

    void TearDown() override
    {
        // A malformed header anywhere in the test raises the bus's fault count and fails the test
        // here.
        EXPECT_EQ(kx_sim_usb_bus_header_faults(), faults_before_) << "the transport sent a malformed header";
        kx_sim_usb_bus_remove_all();
        kx_sim_usb_bus_detach();
    }

    // This answers the simulated device's id, which the other helpers and the bus calls take.
    static int plug(std::uint16_t vendor = test_vendor_id, std::uint16_t product = test_product_id,
                    std::uint32_t speed = 4)
    {
        return kx_sim_usb_bus_plug_scripted(vendor, product, speed);
    }

    static std::string path_of(int device)
    {
        // The buffer is zero-filled, so if the bus writes nothing the helper returns an empty
        // string.
        char path[T_DEV_MAX_PATH + 1] = {};
        kx_sim_usb_bus_device_path(device, path, sizeof path);
        return path;
    }

    // A closed device record on the simulated device's path.
    static t_dev* create(int device) { return t_driver_device_create_path(path_of(device).c_str()); }

    // An open device, its DATA channel asynchronous as the camera module sets it.
    static t_dev* open_streaming(int device)
    {
        t_dev* dev = create(device);
        if (dev) {
            t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_CHANNEL_ASYNC, nullptr, 0, nullptr, 0);
            // When open fails the record is destroyed, so callers only need to check for null.
            if (!t_dev_open(dev)) {
                t_driver_device_destroy(dev);
                dev = nullptr;
            }
        }
        return dev;
    }

private:
    // This holds the header-fault count at SetUp, which TearDown compares against.
    int faults_before_ = 0;
};
