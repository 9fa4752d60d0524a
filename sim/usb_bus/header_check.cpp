/*
 * Checks the transfer header at the front of a request's buffer and answers a fixed message for
 * the first rule it breaks, or null when it breaks none. The checks shared by all requests come
 * first: the buffer holds a header, an event is set, the data sits right behind the header and
 * fills the rest of the buffer, and the reserved and status fields are zero. Then the request code
 * picks the control or bulk checks, and any other code is refused.
 */
#include "sim/usb_bus/header_check.h"

namespace sim {

namespace {

const char* control_fault(const platform::Usb_transfer_header& header)
{
    // Bits 6 and 5 of bmRequestType hold the request type; 0x40 there is a vendor request, so
    // standard and class requests fail here.
    if ((header.request_type & 0x60) != 0x40)
        return "control request is not a vendor request";
    if (header.length != header.buffer_length)
        return "wLength differs from the data length";
    if (header.endpoint != 0)
        return "control request on an endpoint other than 0";
    return nullptr;
}

const char* bulk_fault(const platform::Usb_transfer_header& header)
{
    if (header.request_type || header.request || header.value || header.index || header.length || header.timeout)
        return "bulk request with control fields set";
    // The direction bit is masked off, so 0x00 and 0x80 both count as endpoint 0.
    if ((header.endpoint & 0x7F) == 0)
        return "bulk request on endpoint 0";
    return nullptr;
}

}  // namespace

const char* header_fault(const platform::Usb_request& request)
{
    // Tested before the header is read below, so a short buffer is never read as a header.
    if (!request.buffer || request.length < platform::usb_transfer_header_size)
        return "buffer shorter than a transfer header";
    if (!request.event)
        return "request without an event";
    const auto& header = *static_cast<const platform::Usb_transfer_header*>(request.buffer);
    if (header.buffer_offset != platform::usb_transfer_header_size)
        return "buffer offset is not the header size";
    // With a header of H bytes and a request length of H + 64, buffer_length must be 64.
    if (header.buffer_length != request.length - platform::usb_transfer_header_size)
        return "buffer length differs from the data behind the header";
    if (header.reserved || header.status || header.usb_status || header.iso_packet_offset ||
        header.iso_packet_length)
        return "reserved or status fields set";
    if (request.code == platform::usb_request_control)
        return control_fault(header);
    if (request.code == platform::usb_request_bulk)
        return bulk_fault(header);
    return "unknown request code";
}

}  // namespace sim
