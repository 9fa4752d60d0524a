// Device records: create with the channel defaults, open, close, destroy.
#include "usb_driver/t_dev.h"

#include "usb_driver/device_table.h"
#include "usb_driver/driver_backend.h"
#include "usb_driver/page_block.h"
#include "usb_driver/usb_print.h"

#include <cstring>

namespace usb {

namespace {

// Name, endpoint number, the count passed to channel_transfers_allocate in t_dev_open, and each
// transfer's payload size.
struct Channel_defaults {
    const char* log_name;
    std::uint32_t endpoint;
    int transfer_count;
    int transfer_size;
};

// One row per channel index: create_with_path copies row i into dev->channels[i], so reordering
// rows moves the settings to other channels.
constexpr Channel_defaults defaults[channel_count] = {
    {"COMM", 2, 4, 1024},
    {"DATA", 3, 4, 16384},
    {"CTL", 4, 2, 512},
    {"EVENT", 1, 2, 128},
};

// Zero extra bytes follow the record in its page block, and read_length starts equal to
// transfer_size. The path is copied as it stands; t_driver_device_create_path checks its length
// against T_DEV_MAX_PATH before calling here. Answers null when the allocation fails.
t_dev* create_with_path(const char* path)
{
    t_dev* dev = page_new_with<t_dev>(0);
    if (!dev)
        return nullptr;
    for (int i = 0; i < channel_count; ++i) {
        Channel& channel = dev->channels[i];
        channel.log_name = defaults[i].log_name;
        channel.endpoint = defaults[i].endpoint;
        channel.transfer_count = defaults[i].transfer_count;
        channel.transfer_size = defaults[i].transfer_size;
        channel.read_length = defaults[i].transfer_size;
    }
    std::strcpy(dev->path, path);
    return dev;
}

}  // namespace

}  // namespace usb

// Builds a record from the path found by enumeration at index; an index that found_device does not
// know is logged and answers null.
t_dev* t_driver_device_create(int index)
{
    const usb::Found_device* device = usb::found_device(index);
    if (!device) {
        usb::print("***ERROR*** - t_driver_device_create() - index:%d is out of range %d\n", index,
                   usb::found_device_count());
        return nullptr;
    }
    return usb::create_with_path(device->path);
}

// A null path answers null. A path longer than T_DEV_MAX_PATH characters is logged and refused, so
// a length of exactly T_DEV_MAX_PATH is accepted.
t_dev* t_driver_device_create_path(const char* path)
{
    if (!path)
        return nullptr;
    std::size_t length = std::strlen(path);
    if (length > T_DEV_MAX_PATH) {
        usb::print("***ERROR*** - t_driver_device_create_path() - path length:%d is out of range %d\n",
                   static_cast<int>(length), T_DEV_MAX_PATH);
        return nullptr;
    }
    return usb::create_with_path(path);
}

int t_driver_device_destroy(t_dev* dev)
{
    if (!dev)
        return 0;
    // A worker that did not stop in time still uses the record and keeps the
    // device open: close again until it has stopped.
    while (!t_dev_close(dev))
        usb::print("[USB.DLL] - t_driver_device_destroy() - t_dev_close() failed, retrying\n");
    // Reached only after a close that reported success, which t_dev_close gives only once every
    // pump has stopped.
    usb::page_delete(dev);
    return 1;
}

int t_dev_open(t_dev* dev)
{
    usb::print("[USB.DLL] - t_dev_open(0x%08x) - ENTRY\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(dev)));
    if (!dev)
        return 0;
    // A second open leaves the first session untouched and still answers 1.
    if (dev->flags & usb::T_DEV_FLAG_OPENED) {
        usb::print("[USB.DLL] - ***ERROR*** t_dev_open() - d->flags & T_DEV_FLAG_OPENED\n");
        return 1;
    }
    const platform::Usb_driver& driver = usb::current_driver();
    dev->handle = driver.open(dev->path);
    if (!dev->handle) {
        usb::print("[USB.DLL] - ***ERROR*** t_dev_open() - CreateFile(\"%s\") failed\n", dev->path);
        return 0;
    }
    // The driver is kept in the record so that transfers and the later close use the driver that
    // opened this handle.
    dev->driver = &driver;
    // Cleared before any transfer is issued, because transfer_issue cancels every request it
    // submits while closing is set.
    dev->closing = false;
    usb::print("[USB DLL] - t_dev_open() - d->num_channels:%d\n", dev->num_channels);
    for (int i = 0; i < dev->num_channels; ++i)
        if (dev->channels[i].enabled())
            usb::channel_transfers_allocate(*dev, i, dev->channels[i].transfer_count);
    // Only the data channel gets a pump, and only when it is enabled and asynchronous.
    usb::Channel& data = dev->channels[DEV_CHANNEL_DATA];
    if (data.enabled() && data.async())
        usb::channel_start_pump(data);
    dev->flags |= usb::T_DEV_FLAG_OPENED;
    // The call gate is opened last, once the handle, transfers and pump are in place.
    dev->calls.open();
    return 1;
}

int t_dev_close(t_dev* dev)
{
    if (!dev) {
        t_log(__FILE__, __func__, __LINE__, "t_dev_close(handle:0x%08I64x) - EXIT\n", std::uint64_t{0});
        return 0;
    }
    // A record that is not open closes trivially and answers 1.
    if (!(dev->flags & usb::T_DEV_FLAG_OPENED))
        return 1;
    // The steps run in this order: shut the call gate, mark closing so that late submissions
    // cancel themselves, wake the channels, stop the pumps, cancel outstanding transfers, then
    // wait for calls already inside the gate.
    dev->calls.close();
    dev->closing = true;
    for (usb::Channel& channel : dev->channels)
        usb::channel_wake(channel);
    bool stopped = true;
    for (usb::Channel& channel : dev->channels)
        stopped = usb::channel_stop_pump(channel) && stopped;
    for (usb::Channel& channel : dev->channels)
        usb::channel_cancel(*dev, channel);
    dev->calls.wait_for_calls();
    // On failure OPENED stays set and the handle stays open, so the retry in
    // t_driver_device_destroy runs the whole sequence again.
    if (!stopped) {
        usb::print("***ERROR***: t_dev_close() - a worker did not stop: its transfers are kept\n");
        return 0;
    }
    for (usb::Channel& channel : dev->channels)
        usb::channel_release(channel);
    // Closed through the driver saved at open.
    dev->driver->close(dev->handle);
    dev->handle = nullptr;
    dev->flags &= ~usb::T_DEV_FLAG_OPENED;
    return 1;
}
