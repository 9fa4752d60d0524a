// Unplug and close while requests are in flight: readers wake with failure,
// transfers are freed only after their requests have ended.
#include "sim_bus_fixture.h"

#include "tests/support/barrier.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int data_in = 0x83;

struct Blocked_reader {
    std::atomic<int> answer{-1};
    std::thread thread;

    Blocked_reader(t_dev* dev, int channel)
        : thread([this, dev, channel] {
              std::vector<std::uint8_t> buffer(16384);
              answer = t_dev_read(dev, channel, channel == DEV_CHANNEL_DATA ? 16384 : 256, buffer.data(),
                                  0xFFFFFFFF);
          })
    {
    }
    ~Blocked_reader()
    {
        if (thread.joinable())
            thread.join();
    }
};

// A DATA and a COMM reader, each waiting on a request the bus holds pending.
struct Waiting_readers {
    Blocked_reader data;
    Blocked_reader command;

    explicit Waiting_readers(t_dev* dev) : data(dev, DEV_CHANNEL_DATA), command(dev, DEV_CHANNEL_COMM) {}

    // Waits for both to return; true when both reported failure.
    bool both_failed()
    {
        data.thread.join();
        command.thread.join();
        return data.answer == 0 && command.answer == 0;
    }
};

class InFlight : public SimBus {
protected:
    // Opens the device with its four DATA reads in flight, then starts readers on DATA and COMM.
    std::unique_ptr<Waiting_readers> open_with_waiting_readers(int device, t_dev*& dev)
    {
        dev = open_streaming(device);
        if (!dev || !eventually([&] { return kx_sim_usb_bus_pending_requests(device, data_in) == 4; }))
            return nullptr;
        auto readers = std::make_unique<Waiting_readers>(dev);
        if (!eventually([&] { return kx_sim_usb_bus_pending_requests(device, 0x82) == 1; }))
            ADD_FAILURE() << "the COMM read issued no request";
        return readers;
    }
};

}  // namespace

TEST_F(InFlight, UnplugFailsBlockedReadsAndLaterCallsAndCloseStillReleases)
{
    int device = plug();
    t_dev* dev = nullptr;
    auto readers = open_with_waiting_readers(device, dev);
    ASSERT_NE(readers, nullptr);

    ASSERT_EQ(kx_sim_usb_bus_unplug(device), 1);
    EXPECT_TRUE(readers->both_failed());
    EXPECT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 3, "id"), 0);
    char speed[16];
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_USB_SPEED, nullptr, 0, speed, sizeof speed), 0);

    EXPECT_EQ(t_dev_close(dev), 1);
    EXPECT_EQ(t_dev_open(dev), 0) << "an unplugged device cannot be opened";
    ASSERT_EQ(kx_sim_usb_bus_plug_back(device), 1);
    EXPECT_EQ(t_dev_open(dev), 1);
    t_driver_device_destroy(dev);
}

TEST_F(InFlight, CloseWithReadsInFlightCancelsThemAndWakesTheReader)
{
    int device = plug();
    t_dev* dev = nullptr;
    auto readers = open_with_waiting_readers(device, dev);
    ASSERT_NE(readers, nullptr);

    EXPECT_EQ(t_dev_close(dev), 1);
    EXPECT_TRUE(readers->both_failed());
    EXPECT_EQ(kx_sim_usb_bus_pending_requests(device, data_in), 0);
    EXPECT_EQ(kx_sim_usb_bus_pending_requests(device, 0x82), 0);
    EXPECT_EQ(t_driver_device_destroy(dev), 1);
}

TEST_F(InFlight, AnUnplugAfterAUnitFailsTheWaitingRead)
{
    int device = plug();
    t_dev* dev = open_streaming(device);
    ASSERT_NE(dev, nullptr);
    std::vector<std::uint8_t> unit(16384, 1);
    kx_sim_scripted_push_data(device, unit.data(), 16384);
    ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_DATA, 16384, unit.data(), 10000), 1);
    Blocked_reader data(dev, DEV_CHANNEL_DATA);
    ASSERT_EQ(kx_sim_usb_bus_unplug(device), 1);
    data.thread.join();
    EXPECT_EQ(data.answer, 0);
    t_driver_device_destroy(dev);
}

TEST_F(InFlight, ReadsAfterTheDeviceLeftFailAtOnceInsteadOfWaitingForever)
{
    int device = plug();
    t_dev* dev = open_streaming(device);
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(eventually([&] { return kx_sim_usb_bus_pending_requests(device, data_in) == 4; }));
    ASSERT_EQ(kx_sim_usb_bus_unplug(device), 1);
    // More reads than requests were in flight: the later ones find no request
    // and the pump, refused by the departed device, issues none.
    std::atomic<int> failed_reads{0};
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(16384);
        for (int read = 0; read < 12; ++read)
            failed_reads += t_dev_read(dev, DEV_CHANNEL_DATA, 16384, buffer.data(), 0xFFFFFFFF) == 0;
    });
    EXPECT_TRUE(eventually([&] { return failed_reads == 12; })) << "a read waits for a request that never comes";
    EXPECT_EQ(t_dev_close(dev), 1);  // wakes a reader still waiting
    reader.join();
    t_driver_device_destroy(dev);
}

// Holds the bus thread inside its report of the device's next arrival until
// released: work submitted meanwhile stays queued behind it.
struct Held_arrival {
    Barrier barrier{2};
    std::atomic<bool> armed{true};

    static void listener(void* context, int event, const char*)
    {
        auto* self = static_cast<Held_arrival*>(context);
        if (event != KX_SIM_USB_ARRIVAL || !self->armed.exchange(false))
            return;
        self->barrier.arrive_and_wait();  // holding
        self->barrier.arrive_and_wait();  // released
    }
};

// An unplug removes a command transfer still queued for the bus thread: the
// unplug ends once the work before it is done, whatever it removed.
TEST_F(InFlight, UnplugWithACommandTransferQueuedEnds)
{
    int device = plug();
    ASSERT_EQ(kx_sim_usb_bus_unplug(device), 1);
    Held_arrival held;
    int subscription = kx_sim_usb_bus_subscribe(Held_arrival::listener, &held);
    ASSERT_GT(subscription, 0);
    std::thread plugger([&] { EXPECT_EQ(kx_sim_usb_bus_plug_back(device), 1); });
    held.barrier.arrive_and_wait();

    t_dev* dev = create(device);
    ASSERT_EQ(t_dev_open(dev), 1);
    std::atomic<int> written{-1};
    std::thread writer([&] { written = t_dev_write(dev, DEV_CHANNEL_COMM, 3, "id"); });
    EXPECT_TRUE(eventually([&] { return kx_sim_usb_bus_pending_requests(device, 0x02) == 1; }));
    std::thread unplugger([&] { EXPECT_EQ(kx_sim_usb_bus_unplug(device), 1); });
    writer.join();  // the unplug failed the queued transfer
    EXPECT_EQ(written, 0);

    held.barrier.arrive_and_wait();
    plugger.join();
    unplugger.join();
    kx_sim_usb_bus_unsubscribe(subscription);
    t_driver_device_destroy(dev);
}

TEST_F(InFlight, CloseOfANullDeviceLogsItsExitLine)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(t_dev_close(nullptr), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("t_dev_close(handle:0x00000000) - EXIT\n"), std::string::npos) << out;
}
