// DATA units moved from the simulated bus through the DATA channel's pump to
// the reader, beside memcpy of the same bytes.
#include "kx_usb_transport.h"
#include "sim/usb_bus/usb_bus.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t unit_size = sim::data_unit_size;

// A camera that always has the next unit ready.
class Endless_stream final : public sim::Device_behaviour {
public:
    // The pattern is filled once. Each next_data copies it into the unit, so the simulated device
    // costs one memcpy per unit.
    Endless_stream() : pattern_(unit_size, 0x5A) {}
    void plugged(sim::Bus_link&) override {}
    void unplugged() override {}
    // Every control request is answered with zero bytes, and every command with an empty optional.
    std::optional<std::size_t> control(const sim::Control_setup&, std::span<std::uint8_t>) override { return 0; }
    std::optional<std::vector<std::uint8_t>> command(std::span<const std::uint8_t>) override { return {}; }
    sim::Data_answer next_data(std::span<std::uint8_t> unit) override
    {
        std::memcpy(unit.data(), pattern_.data(), unit_size);
        sim::Data_answer answer;
        // Each answer reports a full unit; the rest of Data_answer keeps its defaults.
        answer.bytes = unit_size;
        return answer;
    }

private:
    std::vector<std::uint8_t> pattern_;
};

void BM_DataPumpToReader(benchmark::State& state)
{
    sim::usb_bus::attach();
    std::uint32_t vendor = 0x1A2B;
    // The driver's vendor ID is set to the same value the device below is plugged with, before
    // that device is plugged and opened.
    t_driver_config(T_DRIVER_CONFIG_VENDOR_ID, 0, &vendor);
    int device = sim::usb_bus::plug(std::make_shared<Endless_stream>(), {0x1A2B, 0x4001, 4});
    t_dev* dev = t_driver_device_create_path(sim::usb_bus::device_path(device).c_str());
    int count = static_cast<int>(state.range(0));
    // The argument, 4 or 8, sets the DATA channel's transfer count. Like the async mode below, it
    // is set before the open.
    t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_TRANSFER_COUNT, &count, 4, nullptr, 0);
    t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_CHANNEL_ASYNC, nullptr, 0, nullptr, 0);
    if (!t_dev_open(dev)) {
        state.SkipWithError("the simulated device did not open");
        return;
    }
    std::vector<std::uint8_t> buffer(unit_size);
    for (auto _ : state) {
        // A read that fails or does not finish within its timeout marks the run as failed and ends
        // the loop.
        if (!t_dev_read(dev, DEV_CHANNEL_DATA, static_cast<int>(unit_size), buffer.data(), 5000)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // Bytes are counted as one full unit per iteration, the size asked of each read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unit_size));
    t_driver_device_destroy(dev);
    sim::usb_bus::remove_all();
    sim::usb_bus::detach();
}
// Timed by wall clock, which includes the waits inside each read.
BENCHMARK(BM_DataPumpToReader)->Arg(4)->Arg(8)->UseRealTime();

void BM_MemcpyOfAUnit(benchmark::State& state)
{
    std::vector<std::uint8_t> source(unit_size, 0x5A), destination(unit_size);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), unit_size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unit_size));
}
BENCHMARK(BM_MemcpyOfAUnit);

}  // namespace

BENCHMARK_MAIN();
