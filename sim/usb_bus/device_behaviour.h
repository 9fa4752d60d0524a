// What one simulated USB device does with the traffic the simulated bus brings it.
//
// The bus owns the endpoints and the pending requests; a behaviour only answers.
// The bus never makes two calls at once into one device's behaviour, and it
// calls from its own threads. A behaviour may call its Bus_link from any
// thread, including from inside these calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// Size of one unit of a camera's data stream: every DATA IN request completes with one.
constexpr std::size_t data_unit_size = 16384;

// The setup packet of a vendor control request.
struct Control_setup {
    std::uint8_t request_type = 0;  // bit 7 set: device to host
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
};

// What the next DATA IN request completes with.
struct Data_answer {
    std::size_t bytes = 0;  // bytes written to the unit; 0: nothing to send yet
    // With bytes 0: ask again at this time (as well as after Bus_link::data_ready).
    std::optional<std::chrono::steady_clock::time_point> retry_at;
    bool leave_bus = false;  // the device drops off the bus now (an unplug mid-stream)
};

// The bus's side, handed to a behaviour when its device is plugged in.
class Bus_link {
public:
    virtual ~Bus_link() = default;
    // New stream data may be available: pending DATA IN requests ask next_data again.
    virtual void data_ready() = 0;
    // A reply sent on the device's own, after the command it answers: it
    // completes the next IN request on the command endpoint, as any reply would.
    virtual void late_reply(std::vector<std::uint8_t> reply) = 0;
};

class Device_behaviour {
public:
    virtual ~Device_behaviour() = default;

    // The device was plugged in; link stays valid until unplugged() returns.
    virtual void plugged(Bus_link& link) = 0;
    // The device left the bus (unplug, or leave_bus): stop streaming.
    virtual void unplugged() = 0;

    // A vendor control request. Host-to-device data arrives in data; device-to-host
    // data is written to it. Answers the bytes transferred, or nullopt to stall.
    virtual std::optional<std::size_t> control(const Control_setup& setup, std::span<std::uint8_t> data) = 0;

    // One OUT transfer on the command endpoint. Answers the reply that completes
    // the next IN request on the command endpoint, or nullopt for no reply.
    virtual std::optional<std::vector<std::uint8_t>> command(std::span<const std::uint8_t> bytes) = 0;

    // Fills the next unit (data_unit_size bytes of room) of the data stream.
    virtual Data_answer next_data(std::span<std::uint8_t> unit) = 0;
};

}  // namespace sim
