/*
 * A worker thread started in the constructor loops in run, where image_due sleeps on changed_
 * until an image may be made and make_image fills a buffer outside the lock and queues it in
 * ready_. Host calls change the shared state under mutex_ and notify changed_; read hands out the
 * oldest image and returns its buffer to spare_. epoch_ ties each image to the start it belongs
 * to, so start, stop and unplugging (through flush) discard both queued images and any image still
 * being written.
 */
#include "sim/legacy_camera/image_source.h"

#include <algorithm>
#include <utility>

namespace sim::legacy {

Image_source::Image_source(const kx_sim_legacy_camera_config& config, std::chrono::steady_clock::duration period)
    : config_(config), period_(period), thread_([this] { run(); }) {}

Image_source::~Image_source() {
    {
        // quit_ is set under the lock so the worker cannot miss it between checking and waiting.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Image_source::start(const Image_job& job) {
    std::lock_guard lock(mutex_);
    flush();
    job_ = job;
    frames_left_ = job.frames;
    triggers_ = 0;
    frame_ = 0;
    running_ = true;
    // Setting the due time to now makes the first free-running image due at once.
    next_due_ = std::chrono::steady_clock::now();
    changed_.notify_all();
}

void Image_source::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    flush();
    changed_.notify_all();
}

bool Image_source::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void Image_source::set_triggered(bool triggered) {
    std::lock_guard lock(mutex_);
    // Changing mode drops any triggers still waiting.
    if (job_.triggered != triggered) triggers_ = 0;
    job_.triggered = triggered;
    changed_.notify_all();
}

void Image_source::trigger() {
    std::lock_guard lock(mutex_);
    if (!running_ || !job_.triggered) return;
    ++triggers_;
    changed_.notify_all();
}

void Image_source::set_stalled(bool stalled) {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
    changed_.notify_all();
}

void Image_source::set_plugged(bool plugged) {
    std::lock_guard lock(mutex_);
    plugged_ = plugged;
    if (!plugged) {
        running_ = false;
        cut_at_.reset();
        flush();
    }
    changed_.notify_all();
}

void Image_source::cut_next_image(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    cut_at_ = bytes;
}

int Image_source::wait(std::chrono::milliseconds timeout, kx_sim_legacy_image_info* info) {
    std::unique_lock lock(mutex_);
    // Only interrupts that come after this call end the wait, because earlier ones are already in
    // the snapshot.
    const std::uint64_t interrupts = interrupts_;
    changed_.wait_for(lock, timeout, [&] { return !plugged_ || !ready_.empty() || interrupts_ != interrupts; });
    if (!plugged_) return KX_SIM_LEGACY_IMAGE_UNPLUGGED;
    if (ready_.empty()) return KX_SIM_LEGACY_IMAGE_NONE;
    // The image stays queued; only read removes it.
    if (info) *info = ready_.front().info;
    return KX_SIM_LEGACY_IMAGE_READY;
}

void Image_source::interrupt() {
    std::lock_guard lock(mutex_);
    ++interrupts_;
    changed_.notify_all();
}

int Image_source::read(std::span<std::uint8_t> buffer, kx_sim_legacy_image_info* info) {
    std::unique_lock lock(mutex_);
    if (!plugged_) return KX_SIM_LEGACY_IMAGE_UNPLUGGED;
    if (ready_.empty()) return KX_SIM_LEGACY_IMAGE_NONE;
    Image image = std::move(ready_.front());
    ready_.pop_front();
    const std::optional<std::uint64_t> cut = std::exchange(cut_at_, std::nullopt);
    // The copy runs unlocked so that a large image does not hold up the worker or other waiters.
    lock.unlock();
    std::uint64_t landed = std::min<std::uint64_t>(buffer.size(), image.bytes.size());
    // A 1000-byte image read into 4096 bytes with a cut at 300 lands 300 bytes and answers CUT.
    if (cut) landed = std::min(landed, *cut);
    std::copy_n(image.bytes.begin(), landed, buffer.begin());
    if (info) {
        *info = image.info;
        info->bytes = static_cast<unsigned>(landed);
    }
    lock.lock();
    // The buffer stays counted in buffers_. Returning it and notifying wakes a worker with no
    // period that is waiting for a free buffer.
    spare_.push_back(std::move(image.bytes));
    changed_.notify_all();
    return cut ? KX_SIM_LEGACY_IMAGE_CUT : KX_SIM_LEGACY_IMAGE_READY;
}

std::uint32_t Image_source::frames_since_start() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

std::uint32_t Image_source::made() const {
    std::lock_guard lock(mutex_);
    return made_;
}

std::uint32_t Image_source::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void Image_source::run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (image_due(lock)) make_image(lock);
    }
}

// Waits until an image is due (false: look again) or takes one that is (true).
bool Image_source::image_due(std::unique_lock<std::mutex>& lock) {
    const bool can_work = plugged_ && running_ && !stalled_;
    if (quit_) return false;
    // Sleep when unplugged, stopped, stalled, waiting for a trigger, or free-running with a frame
    // count that is used up; triggered mode ignores frames.
    if (!can_work || (job_.triggered && triggers_ == 0) || (!job_.triggered && job_.frames && !frames_left_)) {
        changed_.wait(lock);
        return false;
    }
    if (job_.triggered) {
        --triggers_;
        return true;
    }
    if (period_.count() > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now < next_due_) {
            changed_.wait_until(lock, next_due_);
            return false;
        }
        // A late wakeup restarts the schedule from now instead of making up missed periods. For
        // example, with a 10 ms period, an image due at 100 ms but woken at 135 sets the next due
        // time to 135, not 110.
        next_due_ = std::max(next_due_ + period_, now);
    } else if (spare_.empty() && buffers_ >= most_images) {
        changed_.wait(lock);
        return false;
    }
    if (job_.frames) --frames_left_;
    return true;
}

void Image_source::make_image(std::unique_lock<std::mutex>& lock) {
    // The frame number advances even when the image is then dropped, so gaps in frame numbers show
    // drops.
    const std::uint32_t frame = ++frame_;
    std::vector<std::uint8_t> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    } else if (buffers_ < most_images) {
        ++buffers_;
    } else {
        ++dropped_;
        return;
    }
    const std::uint64_t epoch = epoch_;
    const Image_format format = job_.format;
    const kx_sim_legacy_image_info info = info_of(frame);
    lock.unlock();
    buffer.resize(format.bytes());
    write_image(config_, format, frame, buffer);
    lock.lock();
    // A start, stop or unplug during the write moved epoch_, so the image is discarded without
    // counting as made or dropped.
    if (epoch != epoch_) {
        spare_.push_back(std::move(buffer));
        return;
    }
    ready_.push_back({info, std::move(buffer)});
    ++made_;
    changed_.notify_all();
}

void Image_source::flush() {
    ++epoch_;
    for (Image& image : ready_) spare_.push_back(std::move(image.bytes));
    ready_.clear();
}

kx_sim_legacy_image_info Image_source::info_of(std::uint32_t frame) const {
    kx_sim_legacy_image_info info{};
    info.frame = frame;
    info.width = job_.format.width;
    info.height = job_.format.readout.lines;
    info.taps = job_.format.taps;
    info.packed = job_.format.packed ? 1 : 0;
    info.bytes = static_cast<unsigned>(job_.format.bytes());
    return info;
}

}  // namespace sim::legacy
