#include "unified_sdk_main/open_devices.h"

#include <algorithm>
#include <deque>

namespace kx {

namespace {

// Every handle ever given out, never reused; plain heap memory, since handles
// outlive the kernel binding of the SDK session that opened them.
Device_handle* new_handle(void* device, Device_module& module)
{
    static std::mutex mutex;
    static std::deque<Device_handle> handles;
    std::lock_guard lock(mutex);
    return &handles.emplace_back(Device_handle{device, &module, 0});
}

}  // namespace

Device_handle* Open_devices::add(void* device, Device_module& module)
{
    Device_handle* handle = new_handle(device, module);
    std::lock_guard lock(mutex_);
    open_.push_back(handle);
    return handle;
}

std::optional<Open_devices::Closed> Open_devices::remove(Device_handle* handle)
{
    std::unique_lock lock(mutex_);
    auto found = std::find(open_.begin(), open_.end(), handle);
    if (found == open_.end())
        return std::nullopt;
    open_.erase(found);
    left_.wait(lock, [&] { return handle->calls_inside == 0; });
    Closed closed{handle->device, handle->module};
    handle->device = nullptr;
    handle->module = nullptr;
    return closed;
}

Device_handle* Open_devices::any()
{
    std::lock_guard lock(mutex_);
    return open_.empty() ? nullptr : open_.front();
}

bool Open_devices::is_open(Device_handle* handle) const
{
    return handle && std::find(open_.begin(), open_.end(), handle) != open_.end();
}

Open_devices::Call::Call(Open_devices& devices, Device_handle* handle) : devices_(devices), handle_(nullptr)
{
    std::lock_guard lock(devices_.mutex_);
    if (devices_.is_open(handle)) {
        ++handle->calls_inside;
        handle_ = handle;
    }
}

Open_devices::Call::~Call()
{
    if (!handle_)
        return;
    // Wakes under the lock: once the closer sees no call inside, the manager may go.
    std::lock_guard lock(devices_.mutex_);
    --handle_->calls_inside;
    devices_.left_.notify_all();
}

}  // namespace kx
