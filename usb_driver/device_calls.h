// The gate that lets closing a device wait for the calls still inside it.
// Shared by the transport's devices and the camera device module's cameras.
#pragma once

#include <condition_variable>
#include <mutex>

namespace usb {

// Calls in progress on an open device; closing refuses new ones and waits
// until those inside have left, before it frees what they use. Thread-safe.
class Device_calls {
public:
    // False when the device is not open or is closing; else the caller must leave().
    bool enter();
    void leave();
    void opened();
    // Refuses new calls; the caller then wakes the ones inside and waits.
    void begin_close();
    void wait_until_none();

private:
    std::mutex mutex_;
    std::condition_variable left_;
    int inside_ = 0;
    bool open_ = false;
};

// A call's stay inside an open device.
class Device_call {
public:
    explicit Device_call(Device_calls& calls) : calls_(calls), entered_(calls.enter()) {}
    ~Device_call()
    {
        if (entered_)
            calls_.leave();
    }
    Device_call(const Device_call&) = delete;
    Device_call& operator=(const Device_call&) = delete;
    explicit operator bool() const { return entered_; }

private:
    Device_calls& calls_;
    bool entered_;
};

}  // namespace usb
