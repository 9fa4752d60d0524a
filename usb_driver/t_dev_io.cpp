// Reads and writes on a device's channels.
#include "usb_driver/t_dev.h"

#include "usb_driver/read_counted.h"

#include "usb_driver/usb_print.h"

#include <algorithm>
#include <cstring>

namespace usb {

namespace {

constexpr std::uint32_t write_wait_step = 100;
// How long a device may take to accept a write (a stalled endpoint never does).
constexpr std::uint32_t write_timeout_ms = 2000;
constexpr std::uint8_t used_filler = 0xEE;

std::uint64_t as_key(Transfer_entry* entry) { return reinterpret_cast<std::uint64_t>(entry); }

Transfer_entry* as_entry(std::uint64_t key) { return reinterpret_cast<Transfer_entry*>(key); }

// Copies what a read hands out: read-length bytes from the read offset, at
// most length, and never past the payload (the settings may disagree with it).
void copy_out(const Channel& channel, Transfer& transfer, int length, void* buffer)
{
    int in_payload = static_cast<int>(transfer.payload_length) - channel.read_offset;
    int bytes = std::min({channel.read_length, length, in_payload});
    if (bytes > 0)
        std::memcpy(buffer, transfer.payload() + channel.read_offset, static_cast<std::size_t>(bytes));
}

// The end of a request whose waiter has no time limit of its own: waits in
// steps until it ends (a close cancels it).
Transfer_end wait_to_end(t_dev& dev, Transfer& transfer, std::uint32_t step)
{
    step = std::max<std::uint32_t>(step, 1);
    Transfer_end end;
    while ((end = transfer_wait(dev, transfer, step)) == Transfer_end::timed_out) {
    }
    return end;
}

// The end of a write within its time-out. One the device has not taken by then
// is cancelled, and its end collected: it may have been taken meanwhile.
Transfer_end wait_written(t_dev& dev, Transfer& transfer)
{
    Transfer_end end = transfer_wait(dev, transfer, write_timeout_ms);
    if (end != Transfer_end::timed_out)
        return end;
    print("[USB.DLL] - ***ERROR***: t_dev_write() - not taken within %u ms, cancelled\n", write_timeout_ms);
    transfer_cancel(dev, transfer);
    return wait_to_end(dev, transfer, write_wait_step);
}

bool length_fits(const Channel& channel, int length, const char* function)
{
    if (length >= 0 && length <= channel.transfer_size)
        return true;
    print("[USB DLL] - %s() - length:%d is out of range %d\n", function, length, channel.transfer_size);
    return false;
}

// What a read of an ended transfer answers: the payload bytes received, or a failure.
int read_result(Transfer& transfer, Transfer_end end)
{
    return end == Transfer_end::succeeded ? static_cast<int>(transfer.received) : T_DEV_READ_FAILED;
}

// One unit of an asynchronous channel, oldest request first. A read that timed
// out leaves its transfer as the channel's active one, still in flight, so the
// next read takes that unit and none is lost or issued twice. The wait for the
// transfer is a whole one, so a time-out means the device had a request for
// all of it.
int read_queued(t_dev& dev, Channel& channel, int length, void* buffer, std::uint32_t milliseconds)
{
    Transfer_entry* entry = channel.active.load();
    if (!entry) {
        // Once the pump has stopped, only the requests already in flight can end.
        std::uint32_t wait = channel.pump_stopped ? 0 : milliseconds;
        entry = as_entry(t_dequeue_wait(channel.active_queue, wait));
        if (!entry || !entry->transfer)
            return channel.pump_stopped || dev.closing ? T_DEV_READ_FAILED : T_DEV_READ_NOT_ASKED;
        channel.active.store(entry);
    }
    Transfer& transfer = *entry->transfer;
    Transfer_end end = transfer_wait(dev, transfer, milliseconds);
    if (end == Transfer_end::timed_out)
        return T_DEV_READ_TIMED_OUT;
    if (end == Transfer_end::succeeded)
        copy_out(channel, transfer, length, buffer);
    int result = read_result(transfer, end);
    channel.active.store(nullptr);
    t_enqueue(channel.free_queue, as_key(entry));
    return result;
}

// Takes a free transfer of a synchronous channel and issues an IN request on
// it as the channel's active transfer; null when none is free or the driver refuses.
Transfer_entry* issue_sync_read(t_dev& dev, Channel& channel, const char* empty_line, const char* refused_line)
{
    Transfer_entry* entry = as_entry(t_dequeue(channel.free_queue));
    if (!entry) {
        print(empty_line);
        return nullptr;
    }
    if (!transfer_issue(dev, *entry->transfer, static_cast<std::uint8_t>(channel.endpoint | 0x80))) {
        print(refused_line, 1, 1u);
        t_enqueue(channel.free_queue, as_key(entry));
        return nullptr;
    }
    channel.active.store(entry);
    return entry;
}

// Hands out an ended synchronous read and returns its transfer to the pool.
int finish_sync_read(Channel& channel, Transfer_entry& entry, Transfer_end end, int length, void* buffer,
                     const char* error_line)
{
    Transfer& transfer = *entry.transfer;
    if (end == Transfer_end::succeeded)
        copy_out(channel, transfer, length, buffer);
    else
        print(error_line, 1u);
    int result = read_result(transfer, end);
    std::memset(transfer.payload(), 0, transfer.payload_length);
    channel.active.store(nullptr);
    t_enqueue(channel.free_queue, as_key(&entry));
    return result;
}

int read_sync(t_dev& dev, Channel& channel, int length, void* buffer, std::uint32_t milliseconds)
{
    Transfer_entry* entry = issue_sync_read(dev, channel, "[USB DLL] - t_dev_read() - t_dequeue() returned 0\n",
                                            "[USB DLL] - t_dev_read() - error_code:%d (0x%08x)\n");
    if (!entry)
        return T_DEV_READ_FAILED;
    Transfer_end end = wait_to_end(dev, *entry->transfer, milliseconds);
    return finish_sync_read(channel, *entry, end, length, buffer, "t_dev_read() - error:0x%08x\n");
}

// A synchronous read that may time out: the request then stays the channel's
// active one, and the next poll waits for the same transfer.
int read_poll(t_dev& dev, Channel& channel, void* buffer, std::uint32_t milliseconds)
{
    Transfer_entry* entry = channel.active.load();
    if (!entry)
        entry = issue_sync_read(dev, channel, "[USB DLL] - t_dev_read_poll() - t_dequeue() returned 0\n",
                                "[USB DLL] - t_dev_read() - DeviceIoControl() error_code:%d (0x%08x)\n");
    if (!entry)
        return T_DEV_READ_FAILED;
    print("[USB DLL] - t_dev_read_poll() - transfer: 0x%08x\n",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(entry)));
    Transfer_end end = transfer_wait(dev, *entry->transfer, milliseconds);
    if (end == Transfer_end::timed_out)
        return T_DEV_READ_TIMED_OUT;
    return finish_sync_read(channel, *entry, end, channel.read_length, buffer,
                            "[USB DLL] - t_dev_read() - error:0x%08x\n");
}

// The entry points' answer: 1 for a transfer read, 0 for anything else.
int read_answer(int result) { return result >= 0 ? 1 : 0; }

}  // namespace

}  // namespace usb

int t_dev_read_counted(t_dev* dev, int channel_index, int length, void* buffer, std::uint32_t milliseconds)
{
    usb::Channel* channel = usb::channel_of(dev, channel_index);
    if (!channel || !buffer || !usb::length_fits(*channel, length, "t_dev_read"))
        return T_DEV_READ_FAILED;
    platform::Gate_call call(dev->calls);
    if (!call || !channel->free_queue)
        return T_DEV_READ_FAILED;
    return channel->async() ? usb::read_queued(*dev, *channel, length, buffer, milliseconds)
                            : usb::read_sync(*dev, *channel, length, buffer, milliseconds);
}

int t_dev_read(t_dev* dev, int channel_index, int length, void* buffer, std::uint32_t milliseconds)
{
    return usb::read_answer(t_dev_read_counted(dev, channel_index, length, buffer, milliseconds));
}

int t_dev_read_poll(t_dev* dev, int channel_index, int, void* buffer, std::uint32_t milliseconds)
{
    usb::print("[USB.DLL] - t_dev_read_poll()\n");
    usb::Channel* channel = usb::channel_of(dev, channel_index);
    if (!channel || !buffer || channel->async())
        return 0;
    platform::Gate_call call(dev->calls);
    if (!call || !channel->free_queue)
        return 0;
    return usb::read_answer(usb::read_poll(*dev, *channel, buffer, milliseconds));
}

int t_dev_write(t_dev* dev, int channel_index, int length, const void* buffer)
{
    usb::Channel* channel = usb::channel_of(dev, channel_index);
    if (!channel || (!buffer && length > 0))
        return 0;
    if (length < 0 || length > channel->transfer_size) {
        usb::print("[USB.DLL] - ***ERROR***: t_dev_write() - length:%d is out of range %d\n", length,
                   channel->transfer_size);
        return 0;
    }
    platform::Gate_call call(dev->calls);
    if (!call)
        return 0;
    auto* entry = usb::as_entry(t_dequeue(channel->free_queue));
    if (!entry) {
        usb::print("[USB.DLL] - ***ERROR***: t_dev_write() t_dequeue() return 0\n");
        return 0;
    }
    usb::Transfer& transfer = *entry->transfer;
    if (length > 0)
        std::memcpy(transfer.payload(), buffer, static_cast<std::size_t>(length));
    bool sent = usb::transfer_issue(*dev, transfer, static_cast<std::uint8_t>(channel->endpoint & 0x7F));
    if (!sent)
        usb::print("[USB.DLL] - ***ERROR***: t_dev_write() DeviceIoControl() failed\n");
    else
        sent = usb::wait_written(*dev, transfer) == usb::Transfer_end::succeeded;
    std::memset(transfer.payload(), usb::used_filler, transfer.payload_length);
    t_enqueue(channel->free_queue, usb::as_key(entry));
    return sent ? 1 : 0;
}
