// Channel settings and device queries.
#include "usb_driver/t_dev.h"

#include "usb_driver/usb_print.h"

#include <cstring>
#include <optional>

namespace usb {

namespace {

// A value given in 1, 2, 4 or 8 bytes (host byte order), when that is what in holds.
std::optional<std::uint64_t> word_in(const void* in, int size)
{
    // Any other width, or a null in, gives nullopt, and callers then treat the request as carrying
    // no value.
    if (!in || (size != 1 && size != 2 && size != 4 && size != 8))
        return std::nullopt;
    std::uint64_t value = 0;
    switch (size) {
    case 1: value = *static_cast<const std::uint8_t*>(in); break;
    // memcpy reads in without needing it to be aligned for the wider type.
    case 2: { std::uint16_t v; std::memcpy(&v, in, 2); value = v; break; }
    case 4: { std::uint32_t v; std::memcpy(&v, in, 4); value = v; break; }
    default: std::memcpy(&value, in, 8); break;
    }
    return value;
}

bool word_out(void* out, int size, std::uint64_t value)
{
    // A null out is mapped to size 0, so it falls to the default and answers false.
    switch (out ? size : 0) {
    case 1: *static_cast<std::uint8_t*>(out) = static_cast<std::uint8_t>(value); return true;
    case 2: { auto v = static_cast<std::uint16_t>(value); std::memcpy(out, &v, 2); return true; }
    case 4: { auto v = static_cast<std::uint32_t>(value); std::memcpy(out, &v, 4); return true; }
    case 8: std::memcpy(out, &value, 8); return true;
    default: return false;
    }
}

// Takes exactly four bytes; unlike word_in, it accepts no other width.
std::optional<int> int_in(const void* in, int size)
{
    if (!in || size != 4)
        return std::nullopt;
    int value;
    std::memcpy(&value, in, 4);
    return value;
}

bool int_out(void* out, int size, int value)
{
    if (!out || size != 4)
        return false;
    std::memcpy(out, &value, 4);
    return true;
}

// Codes 3 and 4: reports the setting, and sets it from a positive in value.
int count_or_size(int& setting, void* in, int in_size, void* out, int out_size)
{
    // The report is taken before any change, so out receives the previous setting even when in
    // sets a new one. Either one alone answers 1.
    bool filled = int_out(out, out_size, setting);
    auto value = int_in(in, in_size);
    // A zero or negative value leaves the setting unchanged.
    if (value && *value > 0) {
        setting = *value;
        return 1;
    }
    return filled ? 1 : 0;
}

int read_length(Channel& channel, void* in, int in_size, void* out, int out_size)
{
    bool filled = int_out(out, out_size, channel.read_length);
    auto value = int_in(in, in_size);
    // The new length is bounded by [0, transfer_size], and the report again shows the old value.
    if (value && *value >= 0 && *value <= channel.transfer_size) {
        channel.read_length = *value;
        return 1;
    }
    return filled ? 1 : 0;
}

int read_offset(Channel& channel, void* in, int in_size)
{
    auto value = int_in(in, in_size);
    if (!value || *value < 0 || *value > channel.transfer_size)
        return 0;
    channel.read_offset = *value;
    // Keeps offset plus length within transfer_size: with a size of 512 and a length of 512, an
    // offset of 16 shrinks the length to 496.
    if (channel.read_offset + channel.read_length > channel.transfer_size)
        channel.read_length = channel.transfer_size - channel.read_offset;
    return 1;
}

// Copies text with its terminator; false when out cannot hold it.
bool text_out(void* out, int out_size, const char* text)
{
    std::size_t length = std::strlen(text);
    // out needs room for the terminator, so "USB 2.0" needs an out_size of at least 8.
    if (!out || out_size <= 0 || length >= static_cast<std::size_t>(out_size))
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

const char* speed_text(std::uint32_t speed)
{
    switch (speed) {
    case 1: return "USB 1.0";
    case 2: return "USB 2.0";
    case 4: return "USB 3.0";
    default: return "UNKNOWN";
    }
}

int usb_speed(t_dev& dev, void* out, int out_size)
{
    // The driver handle is used only while the gate admits this call, that is, while the device is
    // open and not closing.
    platform::Gate_call call(dev.calls);
    if (!call)
        return 0;
    std::uint32_t speed = dev.driver->bus_speed(dev.handle);
    text_out(out, out_size, speed_text(speed));
    // The answer depends only on the speed: an out too small for the text still answers 1, and an
    // unrecognised nonzero speed answers 1 with "UNKNOWN".
    return speed != 0 ? 1 : 0;
}

int io_abort(t_dev& dev, Channel& channel)
{
    Transfer_entry* active = channel.active.load();
    print("DEV_IOCTL_IO_ABORT %s - active_transfer:0x%08I64x\n", channel.log_name,
          static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(active)));
    platform::Gate_call call(dev.calls);
    // Answers 0 when no transfer is the channel's active one.
    if (!call || !active)
        return 0;
    print("DEV_IOCTL_IO_ABORT - calling CancelIoEx()\n");
    transfer_cancel(dev, *active->transfer);
    return 1;
}

// Sets the endpoint from in, then reports it in out (the new one when both are given).
int channel_endpoint(Channel& channel, void* in, int in_size, void* out, int out_size)
{
    auto value = word_in(in, in_size);
    if (value) {
        // Only the low eight bits are kept, so 0x181 becomes 0x81.
        channel.endpoint = static_cast<std::uint8_t>(*value);
        print("t_dev_ioctl(DEV_CHANNEL_%s, DEV_IOCTL_CHANNEL_ENDPT) - endpoint set to 0x%02x\n", channel.log_name,
              channel.endpoint);
    }
    // Answers 1 when out was filled or in supplied a value.
    return word_out(out, out_size, channel.endpoint) || value ? 1 : 0;
}

}  // namespace

}  // namespace usb

int t_dev_ioctl(t_dev* dev, int channel_index, int code, void* in, int in_size, void* out, int out_size)
{
    usb::Channel* channel = usb::channel_of(dev, channel_index);
    if (!channel)
        return 0;
    // Transfer count, transfer size and asynchronous mode are refused while the device is open;
    // the other settings are not.
    bool open = (dev->flags & usb::T_DEV_FLAG_OPENED) != 0;
    switch (code) {
    case DEV_IOCTL_CHANNEL_ENABLE: channel->flags |= usb::CHANNEL_ENABLED; return 1;
    case DEV_IOCTL_CHANNEL_DISABLE: channel->flags &= ~usb::CHANNEL_ENABLED; return 1;
    case DEV_IOCTL_TRANSFER_COUNT:
        return open ? 0 : usb::count_or_size(channel->transfer_count, in, in_size, out, out_size);
    case DEV_IOCTL_TRANSFER_SIZE:
        return open ? 0 : usb::count_or_size(channel->transfer_size, in, in_size, out, out_size);
    case DEV_IOCTL_CHANNEL_ASYNC:
        if (open)
            return 0;
        // Nothing in this switch clears the asynchronous flag again.
        channel->flags |= usb::CHANNEL_ASYNC;
        return 1;
    case DEV_IOCTL_READ_LENGTH: return usb::read_length(*channel, in, in_size, out, out_size);
    case DEV_IOCTL_READ_OFFSET: return usb::read_offset(*channel, in, in_size);
    case DEV_IOCTL_SIZE_CHECK: {
        auto value = usb::int_in(in, in_size);
        // A missing or non-four-byte in answers 0; otherwise the check passes when the transfer
        // size is at least the given value.
        return value && channel->transfer_size >= *value ? 1 : 0;
    }
    case DEV_IOCTL_USB_SPEED: return usb::usb_speed(*dev, out, out_size);
    case DEV_IOCTL_DEVICE_PATH: return usb::text_out(out, out_size, dev->path) ? 1 : 0;
    case DEV_IOCTL_IO_ABORT: return usb::io_abort(*dev, *channel);
    case DEV_IOCTL_VENDOR_AA: return t_dev_vendor_cmd(dev, 1, 0, 0xAA, 1, 0x81, 0, 0, nullptr, 0, nullptr);
    case DEV_IOCTL_CHANNEL_ENDPT: return usb::channel_endpoint(*channel, in, in_size, out, out_size);
    default: return 0;
    }
}
