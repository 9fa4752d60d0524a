// The thread that takes a camera's images into the control's pool while
// acquisition runs: a free pool image per camera image, filled in the
// camera's own layout, given its frame number and format, set pending, then
// the image handler and the image-pending event. A camera image that finds no
// free pool image (or one too small) is dropped and counted, as are frame
// numbers the camera skipped.
// Thread-safe: start and stop may come from any thread, from inside the
// pump's own callbacks too (the thread then ends when the callback returns).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "outside/camera_interface/interface_state.h"

namespace camera_interface {

class Image_pump {
public:
    explicit Image_pump(std::shared_ptr<Interface_state> state) : state_(std::move(state)) {}
    ~Image_pump() { stop(); }
    Image_pump(const Image_pump&) = delete;
    Image_pump& operator=(const Image_pump&) = delete;

    // Ends a running pump first; frames count from the camera's start.
    void start();
    void stop();
    // Images taken per second since the last start.
    float rate() const;

private:
    // What the thread holds: it outlives the pump when the pump is stopped from the thread itself.
    struct Run {
        std::mutex mutex;
        std::condition_variable stopped;
        bool stop = false;
        bool stopped_from_its_callback = false;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
        std::atomic<std::uint32_t> taken{0};

        bool stopping() {
            std::lock_guard lock(mutex);
            return stop;
        }
        bool ended_by_its_callback() {
            std::lock_guard lock(mutex);
            return stopped_from_its_callback;
        }
    };
    struct Running {
        std::shared_ptr<Run> run;
        std::thread thread;
    };

    Running take_running();
    void end(Running running);
    static void pump(std::shared_ptr<Interface_state> state, std::shared_ptr<Run> run);
    static void take_image(Interface_state& state, Run& run, std::uint32_t& last_frame);

    const std::shared_ptr<Interface_state> state_;
    mutable std::mutex mutex_;  // guards running_; never held while a thread is joined
    Running running_;
};

}  // namespace camera_interface
