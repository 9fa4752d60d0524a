#include "camera_device/command_channel.h"

#include "camera_device/camera.h"

#include <algorithm>
#include <cstring>

namespace camera_device {

bool exchange(const Transport& t, t_dev* device, const char* text, std::size_t length,
              char (&reply)[comm_transfer_bytes + 1], std::uint32_t wait_ms)
{
    std::memset(reply, 0, sizeof reply);
    if (!text || length > comm_transfer_bytes)
        return false;
    if (!t.dev_write(device, DEV_CHANNEL_COMM, static_cast<int>(length), text))
        return false;
    return t.dev_read(device, DEV_CHANNEL_COMM, comm_transfer_bytes, reply, wait_ms) != 0;
}

bool camera_send_command(t_camera& camera, const char* text, std::size_t length, void* reply,
                         std::size_t reply_size, std::uint32_t wait_ms)
{
    const Transport* t = transport();
    if (!t || !text)
        return false;
    char answer[comm_transfer_bytes + 1];
    bool exchanged;
    {
        std::lock_guard lock(camera.comm_mutex);
        exchanged = exchange(*t, camera.device, text, length, answer, wait_ms);
    }
    if (exchanged)
        copy_text(reply, reply_size, answer);
    return exchanged;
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
