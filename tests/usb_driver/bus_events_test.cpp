// What the simulated bus tells its listeners, and a device that leaves the bus mid-stream.
#include "sim_bus_fixture.h"
#include "usb_bus.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Collects bus events from the listener callback, which can run on the bus's thread, so every
// access goes through the mutex.
struct Heard {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> events;

    // The path is copied into a std::string, so the recorded event does not depend on the pointer
    // after the call returns.
    static void listener(void* context, int event, const char* path)
    {
        auto* heard = static_cast<Heard*>(context);
        std::lock_guard lock(heard->mutex);
        heard->events.emplace_back(event, path);
    }
    // Returns a copy taken under the lock, so a test can compare it while events may still arrive.
    std::vector<std::pair<int, std::string>> taken()
    {
        std::lock_guard lock(mutex);
        return events;
    }
};

// Sends nothing at first and asks to be asked again, then one unit, then leaves the bus.
class Leaving_stream final : public sim::Device_behaviour {
public:
    void plugged(sim::Bus_link&) override {}
    void unplugged() override {}
    std::optional<std::size_t> control(const sim::Control_setup&, std::span<std::uint8_t>) override { return 0; }
    std::optional<std::vector<std::uint8_t>> command(std::span<const std::uint8_t>) override { return {}; }
    sim::Data_answer next_data(std::span<std::uint8_t> unit) override
    {
        sim::Data_answer answer;
        // calls_ picks the answer. Call 0 sends no bytes and asks to be asked again 20 ms later.
        // Call 1 marks the first byte and reports the whole unit. Every later call leaves the bus.
        switch (calls_++) {
        case 0: answer.retry_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(20); break;
        case 1: unit[0] = 0x42; answer.bytes = unit.size(); break;
        default: answer.leave_bus = true; break;
        }
        return answer;
    }

private:
    int calls_ = 0;
};

}  // namespace

using BusEvents = SimBus;

TEST_F(BusEvents, ListenersHearEveryArrivalAndDepartureWithThePath)
{
    Heard heard;
    int subscription = kx_sim_usb_bus_subscribe(Heard::listener, &heard);
    ASSERT_GT(subscription, 0);
    int device = plug();
    std::string path = path_of(device);
    ASSERT_EQ(kx_sim_usb_bus_unplug(device), 1);
    // A second unplug of a device already out returns 0 and adds no event.
    EXPECT_EQ(kx_sim_usb_bus_unplug(device), 0) << "already out";
    ASSERT_EQ(kx_sim_usb_bus_plug_back(device), 1);
    kx_sim_usb_bus_unsubscribe(subscription);
    // This unplug comes after unsubscribing, so it is not heard and the expected list stops at
    // three events.
    kx_sim_usb_bus_unplug(device);
    std::vector<std::pair<int, std::string>> expected = {
        {KX_SIM_USB_ARRIVAL, path}, {KX_SIM_USB_DEPARTURE, path}, {KX_SIM_USB_ARRIVAL, path}};
    EXPECT_EQ(heard.taken(), expected);
}

TEST_F(BusEvents, ADeviceLeavingMidStreamFailsTheReadsAfterItsLastUnit)
{
    Heard heard;
    int subscription = kx_sim_usb_bus_subscribe(Heard::listener, &heard);
    // Plugged with its own behaviour instead of the fixture's scripted one, at bus speed 4.
    int device = sim::usb_bus::plug(std::make_shared<Leaving_stream>(), {test_vendor_id, test_product_id, 4});
    t_dev* dev = open_streaming(device);
    ASSERT_NE(dev, nullptr);
    std::vector<std::uint8_t> unit(16384);
    ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_DATA, 16384, unit.data(), 10000), 1) << "the unit after the retry";
    EXPECT_EQ(unit[0], 0x42);
    // After the one unit the device leaves, so the next read fails instead of waiting out its
    // timeout.
    EXPECT_EQ(t_dev_read(dev, DEV_CHANNEL_DATA, 16384, unit.data(), 10000), 0);
    // The two events are the arrival and the departure. Departure happens on the bus side, so the
    // test polls for it.
    EXPECT_TRUE(eventually([&] { return heard.taken().size() == 2; }));
    // The driver no longer counts the departed device.
    EXPECT_EQ(t_driver_get_num_devices(), 0);
    kx_sim_usb_bus_unsubscribe(subscription);
    t_driver_device_destroy(dev);
}
