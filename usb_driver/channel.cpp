// A channel's pool of transfers, its queues and the DATA read pump.
#include "usb_driver/t_dev.h"

#include "usb_driver/page_block.h"
#include "usb_driver/usb_print.h"

#include <cstring>

namespace usb {

namespace {

// This is how long channel_stop_pump waits for the worker to be destroyed.
constexpr std::uint32_t pump_stop_milliseconds = 1000;
// This is how long one pump pass waits for a free transfer before handing the worker back.
constexpr std::uint32_t pump_pass_milliseconds = 100;

// It always returns false, so an allocation step can log and fail in one return statement.
bool allocation_failed(const Channel& channel, const char* message)
{
    print(message);
    print("channel_trasfers_allocate(%s) - EXIT\n", channel.log_name);
    return false;
}

// One pass: issue every free transfer, queue it as in flight, then yield to
// the worker so that a stop request is seen between passes.
void read_pump(std::uint64_t argument)
{
    if (argument == 0)
        return;  // a pass posted before the stop: the stopper has cleared the argument
    Channel& channel = *reinterpret_cast<Channel*>(argument);
    // Setting bit 7 of the endpoint number selects the IN, device-to-host, direction; for example,
    // endpoint 2 becomes 0x82.
    std::uint8_t endpoint_address = static_cast<std::uint8_t>(channel.endpoint | 0x80);
    while (!(t_thread_flags(channel.worker) & T_THREAD_DEAD)) {
        // A timeout here means no free transfer arrived within 100 ms, because all of them are in
        // flight.
        auto* entry = reinterpret_cast<Transfer_entry*>(t_dequeue_wait(channel.free_queue, pump_pass_milliseconds));
        if (!entry) {
            // The pump reposts itself rather than looping, so the worker can take a stop between
            // passes; a dead worker ends the chain at the loop test.
            t_thread_execute(channel.worker, read_pump, argument);
            return;
        }
        Transfer& transfer = *entry->transfer;
        // The payload is zeroed before reuse so bytes left from an earlier read never appear as
        // new data.
        std::memset(transfer.payload(), 0, transfer.payload_length);
        if (!transfer_issue(*entry->dev, transfer, endpoint_address)) {
            // The device refuses reads (it left the bus): the pump stops, and a
            // reader waiting for a request that will never come is woken.
            t_enqueue(channel.free_queue, reinterpret_cast<std::uint64_t>(entry));
            channel.pump_stopped = true;
            t_enqueue(channel.active_queue, 0);
            return;
        }
        // Transfers are queued as in flight in the order they were issued.
        t_enqueue(channel.active_queue, reinterpret_cast<std::uint64_t>(entry));
    }
}

}  // namespace

Channel* channel_of(t_dev* dev, int channel)
{
    // The result is null for a null device or an index outside 0 to num_channels minus 1, for
    // example channel 4 of a 4-channel device.
    return dev && channel >= 0 && channel < dev->num_channels ? &dev->channels[channel] : nullptr;
}

bool channel_transfers_allocate(t_dev& dev, int index, int count)
{
    Channel& channel = dev.channels[index];
    // Any earlier pool is dropped first, so calling again with a new count rebuilds it.
    channel_release(channel);
    // Asynchronous channels get two port queues plus a worker for the pump; others get a single
    // ring queue of free transfers.
    if (channel.async()) {
        channel.free_queue = t_queue_create(static_cast<std::uint32_t>(count), T_QUEUE_PORT);
        if (!channel.free_queue)
            return allocation_failed(channel, "***ERROR*** t_queue_create(TRANSFER_QUEUE) failed\n");
        channel.active_queue = t_queue_create(static_cast<std::uint32_t>(count), T_QUEUE_PORT);
        if (!channel.active_queue)
            return allocation_failed(channel, "***ERROR*** t_queue_create(ACTIVE_QUEUE) failed\n");
        // An existing worker is kept across reallocation, since channel_release does not touch it.
        if (!channel.worker)
            channel.worker = t_thread_create("");
    } else {
        channel.free_queue = t_queue_create(static_cast<std::uint32_t>(count), T_QUEUE_RING);
        if (!channel.free_queue)
            return false;
    }
    channel.transfers = static_cast<Transfer_entry*>(page_block_alloc(sizeof(Transfer_entry) * count));
    if (!channel.transfers)
        return allocation_failed(channel, "***ERROR*** M_ALLOC() failed\n");
    for (int i = 0; i < count; ++i) {
        Transfer* transfer = transfer_alloc(static_cast<std::uint32_t>(channel.transfer_size));
        if (!transfer)
            return allocation_failed(channel, "***ERROR*** t_usb_transfer_alloc() failed\n");
        channel.transfers[i] = Transfer_entry{&dev, index, transfer};
        // The count rises as each transfer is made, so a failure midway lets channel_release free
        // exactly those; for example, it is 3 after the fourth allocation fails.
        channel.allocated = i + 1;
        if (!t_enqueue(channel.free_queue, reinterpret_cast<std::uint64_t>(&channel.transfers[i]))) {
            print("***ERROR*** t_enqueue() failed\n");
            return false;
        }
    }
    return true;
}

void channel_start_pump(Channel& channel)
{
    // The flag is cleared before posting so a reader does not see the stop of an earlier run.
    channel.pump_stopped = false;
    if (channel.worker && !(t_thread_flags(channel.worker) & T_THREAD_EXITED))
        t_thread_execute(channel.worker, read_pump, reinterpret_cast<std::uint64_t>(&channel));
}

bool channel_stop_pump(Channel& channel)
{
    // When the worker is not destroyed within 1000 ms, it stays set and false is returned.
    if (channel.worker && !t_thread_destroy(channel.worker, pump_stop_milliseconds))
        return false;
    channel.worker = nullptr;
    return true;
}

void channel_wake(Channel& channel)
{
    t_queue_close(channel.free_queue);
    t_queue_close(channel.active_queue);
}

void channel_cancel(t_dev& dev, Channel& channel)
{
    // Only the allocated transfers are cancelled, because the pool may be only partly built.
    for (int i = 0; i < channel.allocated; ++i)
        transfer_cancel(dev, *channel.transfers[i].transfer);
}

void channel_release(Channel& channel)
{
    for (int i = 0; i < channel.allocated; ++i)
        transfer_free(channel.transfers[i].transfer);
    channel.allocated = 0;
    page_block_free(channel.transfers);
    channel.transfers = nullptr;
    t_queue_destroy(channel.free_queue);
    t_queue_destroy(channel.active_queue);
    channel.free_queue = nullptr;
    channel.active_queue = nullptr;
    channel.active.store(nullptr);
}

}  // namespace usb
