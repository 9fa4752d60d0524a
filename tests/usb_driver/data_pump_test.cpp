// The DATA channel's pump: every transfer stays in flight, units arrive in order.
#include "sim_bus_fixture.h"

#include <cstring>
#include <vector>

using DataPump = SimBus;

namespace {

// Endpoint 3 with the IN direction bit (0x80) set: where the DATA channel's transfers are pending.
constexpr int data_in = 0x83;
constexpr int unit_size = 16384;

// Fills every byte with the number's low byte, then overwrites the first four bytes with the
// number in host byte order. Unit 9 therefore starts with the bytes of 9 as a uint32 and then
// repeats 0x09, so units differ and a swapped order shows.
std::vector<std::uint8_t> numbered_unit(std::uint32_t number)
{
    std::vector<std::uint8_t> unit(unit_size, static_cast<std::uint8_t>(number));
    std::memcpy(unit.data(), &number, sizeof number);
    return unit;
}

}  // namespace

TEST_F(DataPump, KeepsFourReadsInFlightAndDeliversUnitsInOrder)
{
    int device = plug();
    t_dev* dev = open_streaming(device);
    ASSERT_NE(dev, nullptr);
    // Right after open, and before any data exists, the pump already has four reads submitted on
    // the endpoint.
    ASSERT_TRUE(eventually([&] { return kx_sim_usb_bus_pending_requests(device, data_in) == 4; }));

    constexpr std::uint32_t units = 25;
    // Pushing from a second thread lets units arrive while the main thread is still reading, so
    // transfers are handed back and resubmitted under load.
    std::thread camera([&] {
        for (std::uint32_t number = 0; number < units; ++number) {
            auto unit = numbered_unit(number);
            kx_sim_scripted_push_data(device, unit.data(), unit_size);
        }
    });
    std::vector<std::uint8_t> buffer(unit_size);
    for (std::uint32_t number = 0; number < units; ++number) {
        // Stops at the first failed read so that the remaining units do not each wait out the
        // 10000 timeout.
        if (t_dev_read(dev, DEV_CHANNEL_DATA, unit_size, buffer.data(), 10000) != 1) {
            ADD_FAILURE() << "unit " << number << " was not read";
            break;
        }
        EXPECT_EQ(buffer, numbered_unit(number)) << number;
    }
    camera.join();
    // Once every unit is consumed, all four transfers are submitted again and none is lost.
    EXPECT_TRUE(eventually([&] { return kx_sim_usb_bus_pending_requests(device, data_in) == 4; }))
        << "every transfer goes back in flight";
    EXPECT_EQ(t_dev_close(dev), 1);
    // Close cancels every pending transfer on the endpoint.
    EXPECT_EQ(kx_sim_usb_bus_pending_requests(device, data_in), 0);
    t_driver_device_destroy(dev);
}

TEST_F(DataPump, AReadThatTimesOutLosesNoUnit)
{
    int device = plug();
    t_dev* dev = open_streaming(device);
    ASSERT_NE(dev, nullptr);
    std::vector<std::uint8_t> buffer(unit_size);
    // This read gives up after 50 with nothing pushed. The six units pushed afterwards must all
    // come back in order, so the timed-out read neither drops a transfer nor keeps a unit for
    // itself.
    EXPECT_EQ(t_dev_read(dev, DEV_CHANNEL_DATA, unit_size, buffer.data(), 50), 0);
    for (std::uint32_t number = 0; number < 6; ++number) {
        auto unit = numbered_unit(number);
        kx_sim_scripted_push_data(device, unit.data(), unit_size);
    }
    for (std::uint32_t number = 0; number < 6; ++number) {
        ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_DATA, unit_size, buffer.data(), 10000), 1) << number;
        EXPECT_EQ(buffer, numbered_unit(number)) << number;
    }
    t_driver_device_destroy(dev);
}

TEST_F(DataPump, ReadLengthAndOffsetChooseTheBytesHandedOut)
{
    int device = plug();
    t_dev* dev = create(device);
    // The channel settings are made before t_dev_open, because settings that shape the pools are
    // refused while the device is open.
    t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_CHANNEL_ASYNC, nullptr, 0, nullptr, 0);
    // Unit bytes hold their own index modulo 256. Offset 4 and length 8 therefore hand out bytes 4
    // to 11, and buffer[8] must keep its 0xFF fill.
    int offset = 4, length = 8;
    ASSERT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_READ_LENGTH, &length, 4, nullptr, 0), 1);
    ASSERT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_READ_OFFSET, &offset, 4, nullptr, 0), 1);
    ASSERT_EQ(t_dev_open(dev), 1);
    std::vector<std::uint8_t> unit(unit_size);
    for (int i = 0; i < unit_size; ++i)
        unit[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    kx_sim_scripted_push_data(device, unit.data(), unit_size);
    std::vector<std::uint8_t> buffer(unit_size, 0xFF);
    ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_DATA, unit_size, buffer.data(), 10000), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[static_cast<std::size_t>(i)], 4 + i);
    EXPECT_EQ(buffer[8], 0xFF);
    t_driver_device_destroy(dev);
}

TEST_F(DataPump, AReadLengthSetAfterTheOffsetNeverReadsPastThePayload)
{
    int device = plug();
    t_dev* dev = create(device);
    t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_CHANNEL_ASYNC, nullptr, 0, nullptr, 0);
    // The offset is set first and the length second. With offset 16000 only 16384 - 16000 = 384
    // payload bytes remain. buffer[383] must be the unit's last byte, 9, and buffer[384] must stay
    // 0xFF, whatever the requested length.
    int offset = 16000, length = unit_size;
    ASSERT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_READ_OFFSET, &offset, 4, nullptr, 0), 1);
    ASSERT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_READ_LENGTH, &length, 4, nullptr, 0), 1);
    ASSERT_EQ(t_dev_open(dev), 1);
    auto unit = numbered_unit(9);
    kx_sim_scripted_push_data(device, unit.data(), unit_size);
    std::vector<std::uint8_t> buffer(unit_size, 0xFF);
    ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_DATA, unit_size, buffer.data(), 10000), 1);
    EXPECT_EQ(buffer[unit_size - offset - 1], 9);
    EXPECT_EQ(buffer[unit_size - offset], 0xFF) << "only the payload's last bytes are handed out";
    t_driver_device_destroy(dev);
}
