// A device whose behaviour a test writes: replies queued for its commands,
// data units pushed into its stream, a log of the commands it received.
// Thread-safe: the test and the bus may call it at the same time.
#pragma once

#include "sim/usb_bus/device_behaviour.h"

#include <deque>
#include <mutex>
#include <vector>

namespace sim {

class Scripted_device final : public Device_behaviour {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The reply to the next command without one yet.
    void queue_reply(Bytes reply);
    // One more unit of the data stream (1 to data_unit_size bytes; longer ones are cut).
    void push_data(Bytes unit);
    // What device-to-host control requests answer; stall makes every control request fail.
    void set_control_reply(Bytes reply);
    void stall_control(bool stall);
    // Every command transfer received, whole, oldest first.
    std::vector<Bytes> commands() const;

    void plugged(Bus_link& link) override;
    void unplugged() override;
    std::optional<std::size_t> control(const Control_setup& setup, std::span<std::uint8_t> data) override;
    std::optional<std::vector<std::uint8_t>> command(std::span<const std::uint8_t> bytes) override;
    Data_answer next_data(std::span<std::uint8_t> unit) override;

private:
    mutable std::mutex mutex_;  // guards everything below
    Bus_link* link_ = nullptr;
    std::deque<Bytes> replies_;
    std::deque<Bytes> units_;
    std::vector<Bytes> commands_;
    Bytes control_reply_;
    bool stall_control_ = false;
};

}  // namespace sim
