// The devices open on the device manager and the data calls inside them.
#pragma once

#include "unified_sdk_main/kernel_allocator.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace kx {
class Device_module;
}

// What kx_open_device hands out: the module's device first, then the module
// that owns it. A record is never handed out again once closed, so a stale
// handle cannot reach a device opened later (for as long as the library stays loaded).
struct Device_handle {
    void* device;
    kx::Device_module* module;
    int calls_inside;  // guarded by the Open_devices the handle is open on
};

namespace kx {

// Thread-safe: data calls enter and leave from any thread while devices are
// added and removed.
class Open_devices {
public:
    explicit Open_devices(const Kernel_binding& binding) : open_(Kernel_allocator<Device_handle*>(binding)) {}

    // A fresh handle for the device, open from now on.
    Device_handle* add(void* device, Device_module& module);

    struct Closed {
        void* device;
        Device_module* module;
    };
    // Takes the handle out of the open ones, so later calls with it find
    // nothing, and waits until the calls inside it have left. Empty for a
    // handle that is not open here.
    std::optional<Closed> remove(Device_handle* handle);
    // An open handle, or null when none is.
    Device_handle* any();

    // A data call's stay on an open device; false when the handle is not open.
    class Call {
    public:
        Call(Open_devices& devices, Device_handle* handle);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        explicit operator bool() const { return handle_ != nullptr; }

    private:
        Open_devices& devices_;
        Device_handle* handle_;
    };

private:
    bool is_open(Device_handle* handle) const;

    std::mutex mutex_;  // guards open_ and every open handle's calls_inside
    std::condition_variable left_;
    std::vector<Device_handle*, Kernel_allocator<Device_handle*>> open_;
};

}  // namespace kx
