#include "camera_device/command_channel.h"

#include "camera_device/camera.h"
#include "kx_module_interface.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace camera_device {

namespace {

using Clock = std::chrono::steady_clock;

// How long a cancelled request may take to end.
constexpr std::uint32_t cancel_wait_ms = 1000;
// Replies discarded while settling an unsure count, at the most: a camera
// answers only what it was sent, so more means it talks on its own.
constexpr int settle_reads = 8;

using Reply = char[comm_transfer_bytes + 1];

// One reply transfer within wait_ms. One that does not come is cancelled, and
// the request collected: a reply that beat the cancel is the answer still.
Exchange read_reply(const Transport& t, t_dev* device, Reply& reply, std::uint32_t wait_ms)
{
    std::memset(reply, 0, sizeof reply);
    if (t.dev_read_poll(device, DEV_CHANNEL_COMM, 0, reply, wait_ms))
        return Exchange::answered;
    // No request is under way any more: the read failed, not timed out.
    if (!t.dev_ioctl(device, DEV_CHANNEL_COMM, DEV_IOCTL_IO_ABORT, nullptr, 0, nullptr, 0))
        return Exchange::failed;
    return t.dev_read_poll(device, DEV_CHANNEL_COMM, 0, reply, cancel_wait_ms) ? Exchange::answered
                                                                               : Exchange::unanswered;
}

std::uint32_t left_until(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

// Discards replies until the camera has been quiet for a whole reply time-out;
// the owed ones that have not come by then are lost. Answers whether the count
// is sure again (failed: the device no longer reads).
Exchange settle(const Transport& t, t_dev* device, Owed_replies& owed)
{
    Reply discarded;
    for (int read = 0; read < settle_reads; ++read) {
        Exchange got = read_reply(t, device, discarded, reply_timeout_ms);
        if (got == Exchange::failed)
            return got;
        if (got == Exchange::unanswered) {
            owed = {};
            return Exchange::answered;
        }
    }
    return Exchange::unanswered;
}

}  // namespace

Exchange exchange(const Transport& t, t_dev* device, const char* text, std::size_t length, Reply& reply,
                  Owed_replies& owed)
{
    std::memset(reply, 0, sizeof reply);
    if (!text || length > comm_transfer_bytes)
        return Exchange::failed;
    if (owed.unsure) {
        if (Exchange settled = settle(t, device, owed); settled != Exchange::answered)
            return settled;
    }
    if (!t.dev_write(device, DEV_CHANNEL_COMM, static_cast<int>(length), text))
        return Exchange::failed;
    const bool owed_before = owed.count > 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(reply_timeout_ms);
    for (;;) {
        Exchange got = read_reply(t, device, reply, left_until(deadline));
        if (got == Exchange::failed) {
            // The command went out: its reply may still come, after replies of unknown number.
            ++owed.count;
            owed.unsure = true;
            return got;
        }
        if (got == Exchange::unanswered) {
            // With owed replies missing too, the next reply's command is unknown.
            ++owed.count;
            owed.unsure = owed_before;
            return got;
        }
        if (owed.count == 0)
            return Exchange::answered;
        --owed.count;  // a late reply to an earlier command
    }
}

Exchange camera_send_command(t_camera& camera, const char* text, std::size_t length, void* reply,
                             std::size_t reply_size)
{
    const Transport* t = transport();
    if (!t || !text)
        return Exchange::failed;
    Reply answer;
    Exchange exchanged;
    {
        std::lock_guard lock(camera.comm_mutex);
        exchanged = exchange(*t, camera.device, text, length, answer, camera.owed_replies);
    }
    if (exchanged == Exchange::answered)
        copy_text(reply, reply_size, answer);
    return exchanged;
}

int exchange_status(t_camera& camera, Exchange exchanged)
{
    switch (exchanged) {
    case Exchange::answered:
        return KX_OK;
    case Exchange::unanswered:
        return KX_ERROR_COMMUNICATION;
    case Exchange::failed:
        break;
    }
    return camera_on_bus(camera) ? KX_ERROR_COMMUNICATION : KX_ERROR_DEVICE_DISCONNECTED;
}

bool camera_on_bus(t_camera& camera)
{
    // The bus speed is known for as long as the device is on the bus.
    const Transport* t = transport();
    char speed[16] = {};
    return t && t->dev_ioctl(camera.device, DEV_CHANNEL_COMM, DEV_IOCTL_USB_SPEED, nullptr, 0, speed,
                             sizeof speed - 1);
}

void copy_text(void* out, std::size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    std::size_t length = std::min(std::strlen(text), size - 1);
    auto* bytes = static_cast<char*>(out);
    std::memcpy(bytes, text, length);
    std::memset(bytes + length, 0, size - length);
}

}  // namespace camera_device
