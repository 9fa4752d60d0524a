// Vendor control requests on endpoint 0.
#include "usb_driver/t_dev.h"

#include "usb_driver/usb_print.h"

#include <cstring>
#include <vector>

namespace usb {

namespace {

// The whole request buffer, header included, may not exceed this size; max_vendor_data is what
// remains for data.
constexpr std::size_t vendor_request_size = 8192;
constexpr int max_vendor_data = static_cast<int>(vendor_request_size - platform::usb_transfer_header_size);
// t_usb_send_buffer splits its data into requests of this many bytes.
constexpr int send_chunk = 2048;

platform::Usb_transfer_header control_header(int recipient, int direction, int request, int value, int index,
                                             int length)
{
    platform::Usb_transfer_header header{};
    // bmRequestType as USB lays it out: bit 7 is the direction, 0x40 selects a vendor request, and
    // the low bits hold the recipient. Direction 1 with recipient 0 gives 0xC0.
    header.request_type = static_cast<std::uint8_t>((direction << 7) | 0x40 | (recipient & 3));
    header.request = static_cast<std::uint8_t>(request);
    header.value = static_cast<std::uint16_t>(value);
    header.index = static_cast<std::uint16_t>(index);
    header.length = static_cast<std::uint16_t>(length);
    header.timeout = 1;
    header.buffer_offset = platform::usb_transfer_header_size;
    // The data follows the header in the same buffer.
    header.buffer_length = static_cast<std::uint32_t>(length);
    return header;
}

}  // namespace

// One control request, waited for up to 5000 ms; on time-out it is cancelled
// and its end awaited before its buffer goes away.
int oru_usb_send_vendor_cmd(t_dev& dev, int recipient, int direction, int request, int value, int index,
                            void* data, int length, std::uint32_t* bytes_returned)
{
    // The length must be between 0 and max_vendor_data, and data may be null only when the length
    // is 0.
    if (length < 0 || length > max_vendor_data || (length > 0 && !data)) {
        print("***ERROR***: oru_usb_send_vendor_cmd() - length:%d is out of range %d\n", length, max_vendor_data);
        return 0;
    }
    std::vector<std::uint8_t> buffer(platform::usb_transfer_header_size + static_cast<std::size_t>(length));
    platform::Usb_transfer_header header = control_header(recipient, direction, request, value, index, length);
    // Header and data are copied into one buffer, which the driver reads and writes.
    std::memcpy(buffer.data(), &header, sizeof header);
    if (length > 0)
        std::memcpy(buffer.data() + sizeof header, data, static_cast<std::size_t>(length));
    platform::Event done;
    if (!done.valid())
        return 0;
    platform::Usb_request control;
    control.code = platform::usb_request_control;
    control.buffer = buffer.data();
    control.length = static_cast<std::uint32_t>(buffer.size());
    control.event = &done;
    if (!dev.driver->submit(dev.handle, control))
        return 0;
    std::uint32_t bytes = 0;
    platform::Usb_outcome outcome = platform::Usb_outcome::pending;
    // When done.wait answers false, outcome stays pending, and the loop ends as a time-out.
    while (outcome == platform::Usb_outcome::pending && done.wait(platform::usb_request_timeout_milliseconds))
        outcome = dev.driver->result(dev.handle, control, bytes);
    if (outcome == platform::Usb_outcome::pending) {
        // A timed-out request is cancelled, and the call answers 0.
        dev.driver->cancel(dev.handle, control);
        return 0;
    }
    if (outcome != platform::Usb_outcome::succeeded)
        return 0;
    // The payload is copied back whatever the direction; for a device-to-host request it holds the
    // device's reply.
    if (length > 0)
        std::memcpy(data, buffer.data() + sizeof header, static_cast<std::size_t>(length));
    if (bytes_returned)
        *bytes_returned = bytes;
    return 1;
}

}  // namespace usb

// The two unnamed parameters are ignored.
int t_dev_vendor_cmd(t_dev* dev, int recipient, int direction, int request, int value, int index, int, int,
                     void* data, int length, std::uint32_t* bytes_returned)
{
    usb::print("t_dev_vendor_cmd() - handle:0x%08x  d->handle:0x%08x\n",
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(dev)),
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(dev ? dev->handle : nullptr)));
    if (!dev)
        return 0;
    // The Gate_call ties this request to dev->calls, which t_dev_open opens and t_dev_close closes
    // and waits for. A refused gate answers 0.
    platform::Gate_call call(dev->calls);
    if (!call)
        return 0;
    return usb::oru_usb_send_vendor_cmd(*dev, recipient, direction, request, value, index, data, length,
                                        bytes_returned);
}

// Sends the data as host-to-device vendor requests of 2048 bytes with recipient 0. The low 16 bits
// of value go in the request's value field and the high 16 bits in its index, and value grows by
// 2048 per full chunk. For 5000 bytes starting at value V, chunks go at V and V + 2048, then the
// remaining 904 bytes at V + 4096.
int t_usb_send_buffer(t_dev* dev, int request, std::uint32_t value, const void* data, int length)
{
    if (!dev) {
        usb::print("***ERROR***: t_usb_send_buffer() - d == 0\n");
        return 0;
    }
    if (length < 0 || (length > 0 && !data))
        return 0;
    usb::print("oru_usb_send_buffer() - len:%d num_transfers:%d  remaining_bytes:%d\n", length,
               length / usb::send_chunk, length % usb::send_chunk);
    // One gate call covers every chunk, since the chunks go straight to oru_usb_send_vendor_cmd
    // without passing the gate again.
    platform::Gate_call call(dev->calls);
    if (!call)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Each chunk is copied into a local buffer because the request helper takes a non-const
    // pointer and copies the payload back into it.
    std::uint8_t chunk[usb::send_chunk];
    for (int sent = 0; sent + usb::send_chunk <= length; sent += usb::send_chunk, value += usb::send_chunk) {
        std::memcpy(chunk, bytes + sent, sizeof chunk);
        if (!usb::oru_usb_send_vendor_cmd(*dev, 0, 0, request, static_cast<int>(value & 0xFFFF),
                                          static_cast<int>(value >> 16), chunk, usb::send_chunk, nullptr)) {
            usb::print("***ERROR***: oru_usb_send_vendor_cmd(opcode:0x%08x, value:0x%08x, tx_len:%d) failed\n",
                       request, value & 0xFFFF, usb::send_chunk);
            // A failed chunk stops the send; chunks already sent are not undone.
            return 0;
        }
    }
    // After the loop, value already points past the last full chunk, so the remainder goes to the
    // next position.
    int remainder = length % usb::send_chunk;
    if (remainder > 0) {
        std::memcpy(chunk, bytes + (length - remainder), static_cast<std::size_t>(remainder));
        if (!usb::oru_usb_send_vendor_cmd(*dev, 0, 0, request, static_cast<int>(value & 0xFFFF),
                                          static_cast<int>(value >> 16), chunk, remainder, nullptr)) {
            usb::print("***ERROR***: oru_usb_send_vendor_cmd() failed\n");
            return 0;
        }
    }
    return 1;
}
