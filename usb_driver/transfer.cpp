/*
 * Allocates, submits, waits on and cancels single bulk USB transfers for a t_dev. Each Transfer
 * keeps its header and payload in its own page block, together with the request and the completion
 * event that point at them. in_flight marks the span from submission to a collected result, so
 * cancellation reaches the driver only for a live request. transfer_wait asks the driver for the
 * result whenever the event fires or the time runs out.
 */
#include "usb_driver/t_dev.h"

#include "usb_driver/page_block.h"

#include <algorithm>
#include <chrono>

namespace usb {

Transfer* transfer_alloc(std::uint32_t payload_length)
{
    // The extra bytes hold the header followed by the payload, as buffer_offset below records.
    Transfer* transfer = page_new_with<Transfer>(platform::usb_transfer_header_size + payload_length);
    if (!transfer)
        return nullptr;
    if (!transfer->event.valid()) {
        page_delete(transfer);
        return nullptr;
    }
    transfer->payload_length = payload_length;
    platform::Usb_transfer_header& header = transfer->header();
    header.buffer_offset = platform::usb_transfer_header_size;
    header.buffer_length = payload_length;
    transfer->request.code = platform::usb_request_bulk;
    transfer->request.buffer = &header;
    transfer->request.length = platform::usb_transfer_header_size + payload_length;
    transfer->request.event = &transfer->event;
    return transfer;
}

void transfer_free(Transfer* transfer) { page_delete(transfer); }

bool transfer_issue(t_dev& dev, Transfer& transfer, std::uint8_t endpoint_address)
{
    transfer.header().endpoint = endpoint_address;
    // Set before submitting so that a concurrent transfer_cancel already sees the request as live.
    transfer.in_flight.store(true);
    if (!dev.driver->submit(dev.handle, transfer.request)) {
        transfer.in_flight.store(false);
        return false;
    }
    // A close that began meanwhile may have cancelled before this request
    // existed; nothing else would end it.
    if (dev.closing.load())
        transfer_cancel(dev, transfer);
    return true;
}

namespace {

// The driver counts the whole buffer it returns, header included; a device may
// end a transfer short of the payload.
std::uint32_t payload_received(const Transfer& transfer, std::uint32_t bytes)
{
    // With header size H, a result of H + 100 bytes gives 100 payload bytes, capped at
    // payload_length; H bytes or fewer give 0.
    if (bytes <= platform::usb_transfer_header_size)
        return 0;
    return std::min(bytes - platform::usb_transfer_header_size, transfer.payload_length);
}

}  // namespace

Transfer_end transfer_wait(t_dev& dev, Transfer& transfer, std::uint32_t milliseconds)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Each wait gets only the time left before the deadline, so repeated wake-ups cannot
        // stretch the total.
        std::uint32_t step = milliseconds;
        if (milliseconds != platform::infinite_wait) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            step = left > 0 ? static_cast<std::uint32_t>(left) : 0;
        }
        bool signalled = transfer.event.wait(step);
        std::uint32_t bytes = 0;
        // The result is asked for even when the wait timed out, since the request may have ended
        // just then.
        platform::Usb_outcome outcome = dev.driver->result(dev.handle, transfer.request, bytes);
        if (outcome != platform::Usb_outcome::pending) {
            transfer.in_flight.store(false);
            if (outcome != platform::Usb_outcome::succeeded)
                return Transfer_end::failed;
            transfer.received = payload_received(transfer, bytes);
            return Transfer_end::succeeded;
        }
        // A signal without a result, such as one from transfer_cancel, loops back to wait again.
        if (!signalled && milliseconds != platform::infinite_wait && clock::now() >= deadline)
            return Transfer_end::timed_out;
    }
}

void transfer_cancel(t_dev& dev, Transfer& transfer)
{
    if (transfer.in_flight.load())
        dev.driver->cancel(dev.handle, transfer.request);
    // The event is set even for a transfer that is not in flight, so any thread in transfer_wait
    // wakes and checks again.
    transfer.event.set();
}

}  // namespace usb
