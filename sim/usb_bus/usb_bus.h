// The simulated USB bus: stands where the camera's kernel USB driver and its
// devices stand, so the USB transport runs unchanged on simulated devices.
// Tests and simulators plug devices in with their behaviour and identity, pull
// them out and plug them back. Thread-safe: every call may come from any thread.
#pragma once

#include "sim/usb_bus/device_behaviour.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#define KX_SIM_BUS_API __declspec(dllexport)
#else
#define KX_SIM_BUS_API __attribute__((visibility("default")))
#endif

namespace sim {

// Endpoints of the camera's interface that the bus gives a meaning.
constexpr std::uint8_t command_endpoint = 2;  // OUT: one command per transfer; IN: its reply
constexpr std::uint8_t data_endpoint = 3;     // IN: the data stream, one unit per request

struct Device_identity {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0x4001;
    std::uint32_t bus_speed = 4;  // 1 USB 1.x, 2 USB 2.0, 4 USB 3.0
};

enum class Bus_event { arrival = 1, departure = 2 };

// Called with every arrival and departure, on the bus thread of the device
// concerned: it must not wait for that device's traffic (hand the event over
// to a thread of its own instead).
using Bus_listener = void (*)(void* context, int event, const char* path);

struct Logged_control {
    Control_setup setup;
    std::vector<std::uint8_t> data;  // what the host sent (OUT requests)
};

namespace usb_bus {

// Makes the bus the USB transport's kernel driver for this process (the
// transport is loaded by file name from this library's directory).
KX_SIM_BUS_API bool attach();
// Gives the transport back its system driver.
KX_SIM_BUS_API void detach();

// Plugs a new device in; answers its number (> 0). plugged() has been called
// and listeners told when this returns.
KX_SIM_BUS_API int plug(std::shared_ptr<Device_behaviour> behaviour, const Device_identity& identity);
// Pulls a device out: its pending requests fail, its open handle dies, new
// opens fail. False when it is not plugged in.
KX_SIM_BUS_API bool unplug(int device);
// Plugs an unplugged device back in under the same path.
KX_SIM_BUS_API bool plug_back(int device);
// Unplugs a device and forgets it; remove_all forgets every device.
KX_SIM_BUS_API bool remove(int device);
KX_SIM_BUS_API void remove_all();

// The interface path the driver reports for a device; empty for an unknown one.
KX_SIM_BUS_API std::string device_path(int device);

// Requests pending on an endpoint address (0x80 set for IN; 0 for control; the
// command endpoint's OUT address for command transfers not yet taken).
KX_SIM_BUS_API int pending_requests(int device, std::uint8_t endpoint_address);
// Control requests, or command transfers, submitted while held stay pending
// until cancelled, closed or unplugged.
KX_SIM_BUS_API bool hold_control(int device, bool hold);
KX_SIM_BUS_API bool hold_commands(int device, bool hold);
// Every vendor control request the device received, oldest first.
KX_SIM_BUS_API std::vector<Logged_control> control_log(int device);
// While blocked, a bulk request submitted to the endpoint address waits inside
// its submission until the block is lifted, `lasting` has passed (when given)
// or the device is removed. One endpoint at a time.
KX_SIM_BUS_API bool block_submissions(int device, std::uint8_t endpoint_address, bool block,
                                      std::optional<std::chrono::milliseconds> lasting = std::nullopt);
// Submissions waiting at that block now.
KX_SIM_BUS_API int blocked_submissions(int device);
// Command replies the device has put into the host's requests since it was added.
KX_SIM_BUS_API int replies_taken(int device);

// Requests refused because their transfer header was malformed, since the process started.
KX_SIM_BUS_API int header_faults();

// Answers a subscription id (> 0) for unsubscribe.
KX_SIM_BUS_API int subscribe(Bus_listener listener, void* context);
KX_SIM_BUS_API void unsubscribe(int subscription);

}  // namespace usb_bus

}  // namespace sim
