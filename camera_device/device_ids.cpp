#include "camera_device/device_ids.h"

#include "camera_device/camera_table.h"
#include "camera_device/command_channel.h"
#include "camera_device/transport.h"
#include "kx_module_interface.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace camera_device {

namespace {

constexpr std::size_t listed_id_length = 128;
// A camera still starting answers "error..." to "id" for a while; one that
// never stops doing so is given up.
constexpr int id_attempts = 20;

int ioctl_value(const Transport& t, t_dev* device, int channel, int code, int value)
{
    return t.dev_ioctl(device, channel, code, &value, sizeof value, nullptr, 0);
}

// Only COMM, with two 1024-byte transfers: enough for one exchange.
void configure_for_id(const Transport& t, t_dev* device)
{
    ioctl_value(t, device, DEV_CHANNEL_COMM, DEV_IOCTL_CHANNEL_ENABLE, 0);
    for (int channel : {DEV_CHANNEL_DATA, DEV_CHANNEL_EVENT, DEV_CHANNEL_CTL})
        ioctl_value(t, device, channel, DEV_IOCTL_CHANNEL_DISABLE, 0);
    ioctl_value(t, device, DEV_CHANNEL_COMM, DEV_IOCTL_TRANSFER_COUNT, 2);
    ioctl_value(t, device, DEV_CHANNEL_COMM, DEV_IOCTL_TRANSFER_SIZE, 1024);
    ioctl_value(t, device, DEV_CHANNEL_COMM, DEV_IOCTL_READ_LENGTH, 1024);
    ioctl_value(t, device, DEV_CHANNEL_COMM, DEV_IOCTL_READ_OFFSET, 0);
}

bool ask_id(const Transport& t, t_dev* device, char (&reply)[comm_transfer_bytes + 1], Owed_replies& owed)
{
    return exchange(t, device, "id", 3, reply, owed) == Exchange::answered;
}

// Held while the transport's table of the devices it found is read and the
// camera table trimmed to it, and while an arrival stores its row: no listing
// that did not find a device drops the row of its arrival afterwards. Never
// held across an exchange.
std::mutex& enumeration_mutex()
{
    static std::mutex mutex;
    return mutex;
}

struct Attached {
    t_dev* device;  // not yet open
    std::string path;
};

// Every attached device; the camera table keeps the rows of these only
// (cameras that left while no one listened would otherwise hold them for good).
std::vector<Attached> attached_devices(const Transport& t)
{
    std::lock_guard lock(enumeration_mutex());
    std::vector<Attached> attached;
    std::vector<std::string> paths;
    int count = t.driver_get_num_devices();
    for (int index = 0; index < count; ++index) {
        t_dev* device = t.driver_device_create(index);
        if (!device)
            continue;
        configure_for_id(t, device);
        char path[256] = {};
        t.dev_ioctl(device, DEV_CHANNEL_COMM, DEV_IOCTL_DEVICE_PATH, nullptr, 0, path, sizeof path - 1);
        attached.push_back({device, path});
        paths.emplace_back(path);
    }
    camera_table_retain(paths);
    return attached;
}

// The id of a listed device, asked while its path is held; the record is destroyed.
std::optional<std::string> listed_id(const Transport& t, t_dev* device, const std::string& path)
{
    auto hold = hold_device_path(path);
    std::optional<std::string> id;
    char reply[comm_transfer_bytes + 1];
    Owed_replies owed;
    if (t.dev_open(device) && ask_id(t, device, reply, owed))
        id.emplace(reply, strnlen(reply, listed_id_length));
    t.driver_device_destroy(device);
    return id;
}

}  // namespace

platform::Key_locks::Hold hold_device_path(const std::string& path)
{
    static platform::Key_locks paths;
    return platform::Key_locks::Hold(paths, path_key(path));
}

int get_devices()
{
    const Transport* t = transport();
    if (!t)
        return 0;
    std::lock_guard lock(enumeration_mutex());
    return t->driver_get_num_devices();
}

int get_device_ids(char* buffer, int size)
{
    const Transport* t = transport();
    if (!t)
        return KX_ERROR_MEMORY_DEALLOCATE;
    if (!buffer)
        return KX_ERROR_INVALID_POINTER;
    if (size > 0)
        std::memset(buffer, 0, static_cast<std::size_t>(size));
    std::string list;
    bool all_fit = true;
    for (const Attached& attached : attached_devices(*t)) {
        auto id = listed_id(*t, attached.device, attached.path);
        if (!id)
            continue;
        // Room is left for the closing '.' and the NUL.
        if (list.size() + id->size() + 3 <= static_cast<std::size_t>(size))
            list += *id + ',';
        else
            all_fit = false;
        camera_table_store(*id, attached.path);
    }
    list += '.';
    copy_text(buffer, size > 0 ? static_cast<std::size_t>(size) : 0, list.c_str());
    return all_fit && size >= 2 ? KX_OK : KX_ERROR_INSUFFICIENT_BUFFER;
}

bool camera_get_id(const std::string& path)
{
    const Transport* t = transport();
    auto hold = hold_device_path(path);
    t_dev* device = t ? t->driver_device_create_path(path.c_str()) : nullptr;
    if (!device)
        return false;
    configure_for_id(*t, device);
    bool stored = false;
    if (t->dev_open(device)) {
        char reply[comm_transfer_bytes + 1];
        Owed_replies owed;
        for (int attempt = 0; attempt < id_attempts && ask_id(*t, device, reply, owed); ++attempt) {
            if (std::strncmp(reply, "error", 5) != 0) {
                std::lock_guard lock(enumeration_mutex());
                stored = camera_table_store(reply, path);
                break;
            }
        }
    }
    t->driver_device_destroy(device);
    return stored;
}

}  // namespace camera_device
