// The kernel USB driver seam: what the USB transport asks of the camera's
// kernel-mode driver, request by request. One table of operations per driver;
// the operating system's own is system_usb_driver(), and the transport can be
// given another (the simulated bus) for the whole process.
#pragma once

#include "platform/event.h"

#include <cstdint>

namespace platform {

struct Usb_guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// Device interface class the driver registers its devices under.
constexpr Usb_guid usb_driver_interface_class{
    0xAE18AA60, 0x7F6A, 0x11D4, {0x97, 0xDD, 0x00, 0x01, 0x02, 0x29, 0xB9, 0x59}};

// Request codes; the buffer of each is a transfer header followed by the data.
constexpr std::uint32_t usb_request_control = 0x220020;  // control transfer on endpoint 0
constexpr std::uint32_t usb_request_bulk = 0x220024;     // bulk or interrupt transfer on the header's endpoint
constexpr std::uint32_t usb_request_bus_speed = 0x22004C;

// How long a request without a time-out of its own (a control transfer, the
// bus speed) may take before it is cancelled.
constexpr std::uint32_t usb_request_timeout_milliseconds = 5000;

// The header in front of every request's data (little-endian, packed).
#pragma pack(push, 1)
struct Usb_transfer_header {
    std::uint8_t request_type;  // bmRequest: direction << 7 | 0x40 vendor | recipient; 0 for bulk
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    std::uint16_t length;  // wLength of a control transfer
    std::uint32_t timeout;
    std::uint8_t reserved;
    std::uint8_t endpoint;  // bulk: endpoint address, 0x80 set for IN
    std::uint32_t status;
    std::uint32_t usb_status;
    std::uint32_t iso_packet_offset;
    std::uint32_t iso_packet_length;
    std::uint32_t buffer_offset;  // where the data starts: the header's size
    std::uint32_t buffer_length;  // bytes of data behind the header
};
#pragma pack(pop)
static_assert(sizeof(Usb_transfer_header) == 38);

constexpr std::uint32_t usb_transfer_header_size = sizeof(Usb_transfer_header);

// An open interface path, owned by the driver that opened it.
struct Usb_device;

// One overlapped request. The caller owns it and keeps it, its buffer and its
// event alive from submit until a result other than pending has been read or
// cancel has returned.
struct Usb_request {
    std::uint32_t code = 0;
    void* buffer = nullptr;  // header followed by the data; both input and output
    std::uint32_t length = 0;
    Event* event = nullptr;  // set when the request ends (and possibly more often)
    alignas(8) unsigned char driver_state[48] = {};  // the driver's own (Windows: the OVERLAPPED)
};

enum class Usb_outcome { pending, succeeded, failed };

// A kernel USB driver. Every operation may be called from any thread.
struct Usb_driver {
    // Calls visit(context, path) for every present device interface of the class;
    // false when the list cannot be read to its end.
    bool (*enumerate)(const Usb_guid& interface_class, void (*visit)(void* context, const char* path),
                      void* context);
    // Opens an interface path for this caller alone; null when absent, already open or refused.
    Usb_device* (*open)(const char* path);
    // Starts a request. True: it is under way and its event will be set when it
    // ends. False: refused, nothing is under way.
    bool (*submit)(Usb_device* device, Usb_request& request);
    // How a submitted request stands; once it has succeeded, bytes is what the
    // driver returned in the buffer, the header included (a device may end a
    // bulk transfer short of its buffer length).
    Usb_outcome (*result)(Usb_device* device, Usb_request& request, std::uint32_t& bytes);
    // Ends a request that is under way (it fails) and returns once it has ended;
    // nothing for one that already has, or that the driver refused. May run
    // while another thread submits the same request, and returns all the same.
    // May consume the event's signal.
    void (*cancel)(Usb_device* device, Usb_request& request);
    // The bus speed: 1 USB 1.x, 2 USB 2.0, 4 USB 3.0; 0 when it cannot be read
    // within usb_request_timeout_milliseconds.
    std::uint32_t (*bus_speed)(Usb_device* device);
    // Closes the path; no request on it may still be under way.
    void (*close)(Usb_device* device);
};

// The operating system's driver (Windows: the vendor's kernel driver; other
// systems have none, and it finds no device).
const Usb_driver& system_usb_driver();

}  // namespace platform
