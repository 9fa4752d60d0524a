#include "camera_device/camera.h"

#include "camera_device/camera_table.h"
#include "camera_device/device_ids.h"
#include "camera_device/module_log.h"
#include "camera_device/transport.h"
#include "kx_module_interface.h"

#include <memory>

namespace camera_device {

namespace {

struct Channel_settings {
    int channel, transfer_count, transfer_size, read_length;
};

// COMM for commands, EVENT unused, DATA for the stream with eight transfers
// kept outstanding; CTL keeps the transport's defaults.
constexpr Channel_settings camera_channels[] = {
    {DEV_CHANNEL_COMM, 4, 1024, 1024},
    {DEV_CHANNEL_EVENT, 2, 128, 128},
    {DEV_CHANNEL_DATA, 8, static_cast<int>(unit_bytes), static_cast<int>(unit_bytes)},
};

void configure(const Transport& t, t_dev* device)
{
    auto set = [&](int channel, int code, int value) { t.dev_ioctl(device, channel, code, &value, sizeof value, nullptr, 0); };
    for (const Channel_settings& c : camera_channels) {
        set(c.channel, DEV_IOCTL_TRANSFER_COUNT, c.transfer_count);
        set(c.channel, DEV_IOCTL_TRANSFER_SIZE, c.transfer_size);
        set(c.channel, DEV_IOCTL_READ_LENGTH, c.read_length);
        set(c.channel, DEV_IOCTL_READ_OFFSET, 0);
    }
    set(DEV_CHANNEL_DATA, DEV_IOCTL_CHANNEL_ASYNC, 1);
}

// Tries again as long as it takes: a transport worker that did not stop in
// time keeps the device open, and the next open of the camera would fail.
void close_transport_device(const Transport& t, t_dev* device)
{
    while (!t.dev_close(device))
        MODULE_LOG("destroy() - t_dev_close() failed, retrying\n");
}

// Waits as long as it takes: the record must outlive its acquisition run,
// which ends once the device is closed.
void stop_worker(t_thread* worker)
{
    while (worker && !t_thread_destroy(worker, 1000))
        MODULE_LOG("destroy() - ACQ_THREAD still running\n");
}

}  // namespace

int create(const char* id, void** out)
{
    const Transport* t = transport();
    if (!t || !id || !out)
        return KX_ERROR_MEMORY_DEALLOCATE;
    if (*id == ' ')
        ++id;
    std::string path = camera_table_find_path(id);
    if (path.empty())
        return KX_ERROR_MEMORY_DEALLOCATE;
    auto camera = std::make_unique<t_camera>();
    {
        auto hold = hold_device_path(path);
        camera->device = t->driver_device_create_path(path.c_str());
        if (!camera->device)
            return KX_ERROR_MEMORY_DEALLOCATE;
        configure(*t, camera->device);
        if (!t->dev_open(camera->device)) {
            t->driver_device_destroy(camera->device);
            return KX_ERROR_MEMORY_DEALLOCATE;
        }
    }
    camera->worker = t_thread_create("ACQ_THREAD");
    if (!camera->worker) {
        t->driver_device_destroy(camera->device);
        return KX_ERROR_MEMORY_DEALLOCATE;
    }
    camera->flags = camera_open;
    camera->calls.open();
    *out = camera.release();
    return KX_OK;
}

// Nothing is written into the caller's frame buffer once this returns.
int destroy(void* handle)
{
    auto* camera = static_cast<t_camera*>(handle);
    const Transport* t = transport();
    if (!camera || !t)
        return KX_ERROR_MEMORY_DEALLOCATE;
    if (!(camera->flags.exchange(0) & camera_open))
        return KX_OK;
    // Callers still inside a data call (one may wait for a frame) leave before anything goes.
    camera->calls.close();
    camera->slots.close();
    camera->drain.close();
    camera->calls.wait_for_calls();
    close_transport_device(*t, camera->device);
    stop_worker(camera->worker);
    t->driver_device_destroy(camera->device);
    delete camera;
    return KX_OK;
}

int close_device(void* camera) { return destroy(camera); }

}  // namespace camera_device
