// The device record behind a t_dev handle: four endpoint channels with their
// transfer pools, the open path and the calls in progress.
#pragma once

#include "kx_usb_transport.h"
#include "platform/event.h"
#include "platform/usb_driver.h"
#include "platform/call_gate.h"
#include "usb_driver/t_queue.h"
#include "usb_driver/t_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace usb {

constexpr int channel_count = 4;

enum : std::uint32_t { CHANNEL_ENABLED = 1, CHANNEL_ASYNC = 2 };
enum : std::uint32_t { T_DEV_FLAG_OPENED = 1 };

// One transfer: the driver request, its event, then the header and payload in
// the same page block. Freed only once no request on it is under way.
struct Transfer {
    std::uint32_t payload_length = 0;
    platform::Event event;
    platform::Usb_request request;
    std::atomic<bool> in_flight{false};  // submitted, and its end not yet seen
    std::uint32_t received = 0;          // payload bytes the device sent, once it succeeded

    platform::Usb_transfer_header& header() { return *reinterpret_cast<platform::Usb_transfer_header*>(this + 1); }
    std::uint8_t* payload() { return reinterpret_cast<std::uint8_t*>(this + 1) + platform::usb_transfer_header_size; }
};

// What the queues carry: the entry's address.
struct Transfer_entry {
    t_dev* dev = nullptr;
    int channel = 0;
    Transfer* transfer = nullptr;
};

struct Channel {
    const char* log_name = "";
    std::uint32_t flags = CHANNEL_ENABLED;
    std::uint32_t endpoint = 0;
    int transfer_count = 0;
    int transfer_size = 0;
    int read_length = 0;
    int read_offset = 0;
    Transfer_entry* transfers = nullptr;  // transfer_count entries, while open
    int allocated = 0;                    // entries of transfers that hold a transfer
    t_queue* free_queue = nullptr;        // TRANSFER_QUEUE: entries not in flight
    t_queue* active_queue = nullptr;      // ACTIVE_QUEUE: entries in flight, in issue order (asynchronous)
    t_thread* worker = nullptr;           // runs the read pump (asynchronous)
    std::atomic<Transfer_entry*> active{nullptr};  // the entry a read waits for; one reader at a time
    std::atomic<bool> pump_stopped{false};         // the device refused a read: no request follows those in flight

    bool async() const { return (flags & CHANNEL_ASYNC) != 0; }
    bool enabled() const { return (flags & CHANNEL_ENABLED) != 0; }
};

}  // namespace usb

// Thread contract: configuration (ioctl codes that change settings), open and
// close come from one thread at a time; reads, writes, vendor commands and the
// status ioctls may come from any thread while the device is open.
struct t_dev {
    std::uint32_t flags = 0;
    int num_channels = usb::channel_count;
    usb::Channel channels[usb::channel_count];
    char path[T_DEV_MAX_PATH + 1] = {};
    const platform::Usb_driver* driver = nullptr;  // the driver it was opened with
    platform::Usb_device* handle = nullptr;
    platform::Call_gate calls{false};
    std::atomic<bool> closing{false};  // set before close cancels: a request issued later ends itself
};

namespace usb {

// The channel, or null for a null device or an index outside [0, num_channels).
Channel* channel_of(t_dev* dev, int channel);

// Transfers: allocation, requests and their ends (transfer.cpp).
Transfer* transfer_alloc(std::uint32_t payload_length);
void transfer_free(Transfer* transfer);
// Submits a bulk request on the endpoint address; false when the driver refuses it.
bool transfer_issue(t_dev& dev, Transfer& transfer, std::uint8_t endpoint_address);
enum class Transfer_end { succeeded, failed, timed_out };
// Waits up to milliseconds (platform::infinite_wait: no limit) for the request's end.
Transfer_end transfer_wait(t_dev& dev, Transfer& transfer, std::uint32_t milliseconds);
// Ends the request if under way, waits for it, and wakes any waiter on it.
void transfer_cancel(t_dev& dev, Transfer& transfer);

// Channel pools (channel.cpp).
bool channel_transfers_allocate(t_dev& dev, int index, int count);
void channel_start_pump(Channel& channel);
// Stops the pump; false when its worker did not stop (the pool must then be kept).
bool channel_stop_pump(Channel& channel);
// Closes the channel's queues: the pump and readers waiting on them wake and take nothing more.
void channel_wake(Channel& channel);
// Cancels every request in flight on the channel and wakes its waiters.
void channel_cancel(t_dev& dev, Channel& channel);
void channel_release(Channel& channel);

}  // namespace usb
