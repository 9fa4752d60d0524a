// Makes the camera's images on a thread of its own and holds them until the
// host reads them. Free-running, an image is made every period (or, with no
// period, whenever a buffer is free, so the camera goes as fast as it is
// read); triggered, one image per trigger. At most three images are held:
// with a period or a trigger, an image that finds no free buffer is dropped.
// Thread contract: every member may be called from any thread; one mutex
// guards the state and images are written outside it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "sim/legacy_camera/image_writer.h"
#include "sim/legacy_camera/kx_sim_legacy_link.h"

namespace sim::legacy {

struct Image_job {
    Image_format format;
    std::uint32_t frames = 0;  // 0: until stopped
    bool triggered = false;
};

class Image_source {
public:
    Image_source(const kx_sim_legacy_camera_config& config, std::chrono::steady_clock::duration period);
    ~Image_source();
    Image_source(const Image_source&) = delete;
    Image_source& operator=(const Image_source&) = delete;

    // Images held from an earlier start are dropped; frames count from 1 again.
    void start(const Image_job& job);
    void stop();
    bool running() const;
    void set_triggered(bool triggered);
    void trigger();
    void set_stalled(bool stalled);
    // Off the bus nothing is made and readers hear of it.
    void set_plugged(bool plugged);
    // The next read ends after this many bytes, as if the camera left the bus.
    void cut_next_image(std::uint64_t bytes);

    int wait(std::chrono::milliseconds timeout, kx_sim_legacy_image_info* info);
    // Ends the waits in progress (they answer NONE).
    void interrupt();
    // KX_SIM_LEGACY_IMAGE_* outcome; info (when given) tells what landed.
    int read(std::span<std::uint8_t> buffer, kx_sim_legacy_image_info* info);

    std::uint32_t frames_since_start() const;
    std::uint32_t made() const;
    std::uint32_t dropped() const;

private:
    struct Image {
        kx_sim_legacy_image_info info{};
        std::vector<std::uint8_t> bytes;
    };
    static constexpr std::size_t most_images = 3;

    void run();
    bool image_due(std::unique_lock<std::mutex>& lock);
    void make_image(std::unique_lock<std::mutex>& lock);
    void flush();  // with the lock held
    kx_sim_legacy_image_info info_of(std::uint32_t frame) const;

    const kx_sim_legacy_camera_config config_;
    const std::chrono::steady_clock::duration period_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false;
    bool plugged_ = false;
    bool running_ = false;
    bool stalled_ = false;
    Image_job job_;
    std::uint64_t epoch_ = 0;          // one per start and stop: images of an older epoch are dropped
    std::uint32_t frames_left_ = 0;    // free-running with a frame count
    std::uint32_t triggers_ = 0;       // waiting to be served
    std::uint64_t interrupts_ = 0;
    std::uint32_t frame_ = 0;          // last frame number given
    std::uint32_t made_ = 0, dropped_ = 0;
    std::chrono::steady_clock::time_point next_due_;
    std::optional<std::uint64_t> cut_at_;
    std::deque<Image> ready_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::size_t buffers_ = 0;  // ready, spare, being written or being read
    std::thread thread_;
};

}  // namespace sim::legacy
