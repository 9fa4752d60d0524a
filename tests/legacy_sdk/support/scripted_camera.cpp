/*
 * Records each datagram sent and hands queued reply bytes back a chunk at a time; an empty queue
 * costs a receive its whole time-out on the fake clock.
 */
#include "tests/legacy_sdk/support/scripted_camera.h"

#include <algorithm>

std::uint32_t Scripted_camera::SendData(std::uint32_t length, const void* data)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    sent_.emplace_back(bytes, bytes + length);
    if (on_send)
        on_send(*this, sent_.back());
    return accept < 0 ? length : static_cast<std::uint32_t>(accept);
}

std::uint32_t Scripted_camera::RecvData(std::uint32_t length, void* data, std::uint32_t timeout_ms)
{
    if (incoming_.empty()) {
        time_.advance(timeout_ms);
        return 0;
    }
    // Example: asking for 64 bytes with chunk 10 and 25 queued hands over 10 and leaves 15.
    std::uint32_t count = std::min<std::uint32_t>({length, chunk, static_cast<std::uint32_t>(incoming_.size())});
    auto* out = static_cast<std::uint8_t*>(data);
    std::copy_n(incoming_.begin(), count, out);
    incoming_.erase(incoming_.begin(), incoming_.begin() + count);
    return count + overrun;
}
