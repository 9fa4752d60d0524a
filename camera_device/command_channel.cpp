#include "camera_device/command_channel.h"

#include "camera_device/camera.h"
#include "kx_module_interface.h"

#include <algorithm>
#include <cstring>

namespace camera_device {

namespace {

// How long a reply that was given up may still take to show up before the next command.
constexpr std::uint32_t late_reply_wait_ms = 10;
// How long a cancelled request may take to end.
constexpr std::uint32_t cancel_wait_ms = 1000;
// Late replies discarded before a command, at the most (the channel has no more requests).
constexpr int late_replies_discarded = 8;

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

void discard_late_replies(const Transport& t, t_dev* device)
{
    Reply discarded;
    for (int read = 0; read < late_replies_discarded; ++read)
        if (read_reply(t, device, discarded, late_reply_wait_ms) != Exchange::answered)
            return;
}

}  // namespace

Exchange exchange(const Transport& t, t_dev* device, const char* text, std::size_t length, Reply& reply,
                  bool& late_reply)
{
    std::memset(reply, 0, sizeof reply);
    if (!text || length > comm_transfer_bytes)
        return Exchange::failed;
    if (late_reply) {
        discard_late_replies(t, device);
        late_reply = false;
    }
    if (!t.dev_write(device, DEV_CHANNEL_COMM, static_cast<int>(length), text))
        return Exchange::failed;
    Exchange exchanged = read_reply(t, device, reply, reply_timeout_ms);
    late_reply = exchanged == Exchange::unanswered;
    return exchanged;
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
        exchanged = exchange(*t, camera.device, text, length, answer, camera.late_reply);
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
    // The bus speed is known for as long as the device is on the bus.
    const Transport* t = transport();
    char speed[16] = {};
    bool present = t && t->dev_ioctl(camera.device, DEV_CHANNEL_COMM, DEV_IOCTL_USB_SPEED, nullptr, 0, speed,
                                     sizeof speed - 1);
    return present ? KX_ERROR_COMMUNICATION : KX_ERROR_DEVICE_DISCONNECTED;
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
