// One run of a camera's acquisition thread, from arm to disarm: it waits for
// each frame in the device module and calls the frame-available callback under
// the process-wide callback lock.
// Thread contract: start, request_stop and finish may be called from any thread;
// finish joins the thread, or lets it end by itself when called on it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "camera_sdk/camera_instance.h"

namespace camera_sdk {

class Acquisition_run {
public:
    Acquisition_run(kx_camera_frame_available_callback callback, void* context)
        : callback_(callback), context_(context)
    {
    }

    // Starts the thread and returns once it runs.
    void start(std::shared_ptr<Camera_instance> camera, std::shared_ptr<Acquisition_run> self);
    void request_stop();
    void finish();

private:
    void announce_start();
    void loop(Camera_instance& camera);
    void pause(std::chrono::milliseconds delay);
    bool stopped() const { return stop_.load(); }

    const kx_camera_frame_available_callback callback_;
    void* const context_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;  // guards started_ and wakes pauses on stop
    std::condition_variable wake_;
    bool started_ = false;
};

}  // namespace camera_sdk
