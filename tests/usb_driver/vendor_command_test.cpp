// Vendor control requests on endpoint 0: delivery, time-out, cancellation.
#include "sim_bus_fixture.h"

#include <cstring>
#include <vector>

// Each case starts with one plugged device that is created and opened. TearDown destroys that
// device before the bus fixture shuts down, and it still runs when the open assertion in SetUp
// fails.
class VendorCommand : public SimBus {
protected:
    void SetUp() override
    {
        SimBus::SetUp();
        device = plug();
        dev = create(device);
        ASSERT_EQ(t_dev_open(dev), 1);
    }
    void TearDown() override
    {
        t_driver_device_destroy(dev);
        SimBus::TearDown();
    }
    int device = 0;
    t_dev* dev = nullptr;
};

TEST_F(VendorCommand, OutDataReachesTheDeviceAndInDataComesBack)
{
    std::uint8_t out[4] = {1, 2, 3, 4};
    // Both zero arguments give request type 0x40, which the first recorded setup below checks:
    // host to device, vendor type, device recipient.
    ASSERT_EQ(t_dev_vendor_cmd(dev, 0, 0, 0xB1, 0x0102, 0x0304, 0, 0, out, sizeof out, nullptr), 1);
    std::uint8_t answer[3] = {9, 8, 7};
    // The reply is scripted before the IN request is issued, so the device answers it with these
    // three bytes.
    kx_sim_scripted_set_control_reply(device, answer, sizeof answer);
    std::uint8_t in[3] = {};
    std::uint32_t returned = 0;
    // Arguments 2 and 1 yield request type 0xC2, which is the standard encoding of device to host,
    // vendor type, endpoint recipient.
    ASSERT_EQ(t_dev_vendor_cmd(dev, 2, 1, 0xB2, 5, 6, 0, 0, in, sizeof in, &returned), 1);
    EXPECT_EQ(std::memcmp(in, answer, 3), 0);
    // The reported count is the three data bytes plus 38, not the data length alone.
    EXPECT_EQ(returned, 38u + 3u);

    ASSERT_EQ(kx_sim_usb_bus_control_count(device), 2);
    kx_sim_control_setup setup{};
    std::uint8_t sent[8] = {};
    // Record 0 is the OUT request. The return value is the number of data bytes the bus captured
    // with it, here all 4 from out.
    EXPECT_EQ(kx_sim_usb_bus_control_at(device, 0, &setup, sent, sizeof sent), 4);
    EXPECT_EQ(setup.request_type, 0x40);
    EXPECT_EQ(setup.request, 0xB1);
    EXPECT_EQ(setup.value, 0x0102);
    EXPECT_EQ(setup.index, 0x0304);
    EXPECT_EQ(setup.length, 4);
    EXPECT_EQ(std::memcmp(sent, out, 4), 0);
    // Passing no buffer reads only the setup packet of record 1.
    kx_sim_usb_bus_control_at(device, 1, &setup, nullptr, 0);
    EXPECT_EQ(setup.request_type, 0xC2);
}

TEST_F(VendorCommand, AStalledRequestFails)
{
    // While stalling is on, the ioctl reports failure. Once stalling is turned off, the same ioctl
    // succeeds.
    kx_sim_scripted_stall_control(device, 1);
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_VENDOR_AA, nullptr, 0, nullptr, 0), 0);
    kx_sim_scripted_stall_control(device, 0);
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_VENDOR_AA, nullptr, 0, nullptr, 0), 1);
    kx_sim_control_setup setup{};
    // The stalled request took record 0, so the request that succeeded is record 1.
    kx_sim_usb_bus_control_at(device, 1, &setup, nullptr, 0);
    // 0x41 is host to device, vendor type, interface recipient.
    EXPECT_EQ(setup.request_type, 0x41);
    EXPECT_EQ(setup.request, 0xAA);
    EXPECT_EQ(setup.value, 1);
    EXPECT_EQ(setup.index, 0x81);
}

TEST_F(VendorCommand, ARequestThatNeverEndsTimesOutAndIsCancelled)
{
    // Held control requests never end, so the call can only return through its own time-out, which
    // is at least 5000 ms.
    kx_sim_usb_bus_hold_control(device, 1);
    std::uint8_t data[2] = {};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t_dev_vendor_cmd(dev, 0, 0, 0xB3, 0, 0, 0, 0, data, sizeof data, nullptr), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_EQ(kx_sim_usb_bus_pending_requests(device, 0), 0) << "the request was cancelled before returning";
}

TEST_F(VendorCommand, UnplugEndsAWaitingRequest)
{
    kx_sim_usb_bus_hold_control(device, 1);
    int answered = -1;
    std::thread caller([&] { answered = t_dev_vendor_cmd(dev, 0, 0, 0xB4, 0, 0, 0, 0, nullptr, 0, nullptr); });
    // The result is checked only after the join, so the caller thread is always joined even if the
    // request never appeared. The join also orders the plain write to answered before it is read.
    bool pending = eventually([&] { return kx_sim_usb_bus_pending_requests(device, 0) == 1; });
    kx_sim_usb_bus_unplug(device);
    caller.join();
    EXPECT_TRUE(pending) << "the request never reached the device";
    EXPECT_EQ(answered, 0);
}

TEST_F(VendorCommand, DataLongerThanOneRequestIsRefused)
{
    std::vector<std::uint8_t> data(8155);
    // 8154 bytes is the largest length accepted. One byte more, or -1, is refused.
    EXPECT_EQ(t_dev_vendor_cmd(dev, 0, 0, 0xB5, 0, 0, 0, 0, data.data(), 8155, nullptr), 0);
    EXPECT_EQ(t_dev_vendor_cmd(dev, 0, 0, 0xB5, 0, 0, 0, 0, data.data(), -1, nullptr), 0);
    EXPECT_EQ(t_dev_vendor_cmd(dev, 0, 0, 0xB5, 0, 0, 0, 0, data.data(), 8154, nullptr), 1);
}

TEST_F(VendorCommand, SendBufferSplitsIntoChunksThatWalkTheValue)
{
    std::vector<std::uint8_t> data(5000);
    // Each byte is i * 7 truncated to 8 bits, so a chunk copied from the wrong offset fails the
    // compare.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(t_usb_send_buffer(dev, 0xB6, 0x0001F000, data.data(), 5000), 1);
    ASSERT_EQ(kx_sim_usb_bus_control_count(device), 3);
    struct Chunk {
        std::uint16_t value, index, length;
        std::size_t start;
    };
    // 0x0001F000 is split into a value (low 16 bits) and an index (high 16 bits). Each 2048-byte
    // chunk advances it: 0x1F000, then 0x1F800, then 0x20000. The third chunk therefore carries
    // value 0 and index 2, with the remaining 5000 - 4096 = 904 bytes.
    const Chunk expected[] = {{0xF000, 0x0001, 2048, 0}, {0xF800, 0x0001, 2048, 2048}, {0x0000, 0x0002, 904, 4096}};
    for (int i = 0; i < 3; ++i) {
        kx_sim_control_setup setup{};
        std::vector<std::uint8_t> sent(2048);
        int length = kx_sim_usb_bus_control_at(device, i, &setup, sent.data(), 2048);
        EXPECT_EQ(setup.request, 0xB6);
        EXPECT_EQ(setup.value, expected[i].value) << i;
        EXPECT_EQ(setup.index, expected[i].index) << i;
        ASSERT_EQ(length, expected[i].length) << i;
        EXPECT_EQ(std::memcmp(sent.data(), data.data() + expected[i].start, static_cast<std::size_t>(length)), 0) << i;
    }
}
