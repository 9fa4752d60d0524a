/*
 * Runs the image thread of one camera. start and stop swap the Running record kept under mutex_,
 * and end signals that record's Run, interrupts the link and joins or detaches the thread. The
 * thread calls take_image until its Run says stop. Each Run is shared between the pump and its one
 * thread, so a pump stopped from inside its own callback still leaves the thread a Run that lives.
 */
#include "outside/camera_interface/image_pump.h"

#include <utility>

#include "oru_sdk.h"

namespace camera_interface {
namespace {

constexpr unsigned image_wait_ms = 1000;
constexpr auto unplugged_pause = std::chrono::milliseconds(50);

}  // namespace

// The old run is ended before the new thread exists, and every join happens with mutex_ released,
// so a callback on the pump thread can still enter start or stop.
void Image_pump::start() {
    end(take_running());
    auto run = std::make_shared<Run>();
    Running started{run, std::thread(pump, state_, run)};
    Running raced;  // a start on another thread got in between
    {
        std::lock_guard lock(mutex_);
        // Anything found here was stored by a start on another thread after the first take; it is
        // ended outside the lock, like the old run.
        raced = std::exchange(running_, std::move(started));
    }
    end(std::move(raced));
}

void Image_pump::stop() { end(take_running()); }

Image_pump::Running Image_pump::take_running() {
    std::lock_guard lock(mutex_);
    return std::exchange(running_, {});
}

void Image_pump::end(Running running) {
    if (!running.run) return;
    // Joining its own thread would throw, so a stop from the pump's callback detaches the thread
    // instead, and the flag keeps that run from raising the image-pending event.
    const bool from_its_callback = running.thread.get_id() == std::this_thread::get_id();
    {
        std::lock_guard lock(running.run->mutex);
        running.run->stop = true;
        running.run->stopped_from_its_callback = from_its_callback;
    }
    running.run->stopped.notify_all();
    kx_sim_legacy_link_interrupt(state_->link.get());
    if (from_its_callback)
        running.thread.detach();  // it ends when the callback returns
    else
        running.thread.join();
}

float Image_pump::rate() const {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(mutex_);
        run = running_.run;
    }
    if (!run) return 0.0f;
    // For example, 30 images taken 1.5 seconds after the start give 20; with no run or no elapsed
    // time the rate is zero.
    const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - run->started;
    return elapsed.count() > 0 ? static_cast<float>(run->taken) / elapsed.count() : 0.0f;
}

void Image_pump::pump(std::shared_ptr<Interface_state> state, std::shared_ptr<Run> run) {
    // Zero means no frame yet, so the first image adds no skipped frames.
    std::uint32_t last_frame = 0;
    while (!run->stopping()) take_image(*state, *run, last_frame);
}

void Image_pump::take_image(Interface_state& state, Run& run, std::uint32_t& last_frame) {
    kx_sim_legacy_link* link = state.link.get();
    kx_sim_legacy_image_info info{};
    const int ready = kx_sim_legacy_link_wait_image(link, image_wait_ms, &info);
    if (ready == KX_SIM_LEGACY_IMAGE_UNPLUGGED) {
        std::unique_lock lock(run.mutex);
        // While the camera is unplugged the thread pauses up to 50 ms, and end's notify wakes it
        // early, so it neither spins nor misses a stop.
        run.stopped.wait_for(lock, unplugged_pause, [&] { return run.stop; });
        return;
    }
    IOruCameraCommon* common = state.common;
    if (ready != KX_SIM_LEGACY_IMAGE_READY || !common) return;
    OruImage* image = common->GetFreePoolImage();
    if (!image || info.bytes > image->buffer_size) {
        if (image) common->ReleasePoolImage(image);
        kx_sim_legacy_link_read_image(link, nullptr, 0, &info);
        ++state.dropped;
        state.raise(event_image_dropped, info.frame);
        return;
    }
    if (kx_sim_legacy_link_read_image(link, image->pixel_buffer, image->buffer_size, &info) != KX_SIM_LEGACY_IMAGE_READY) {
        common->ReleasePoolImage(image);
        return;
    }
    // Skipped frame numbers count as dropped: last 5 and now 8 add 2, and a number not above last
    // plus one adds none.
    if (last_frame != 0 && info.frame > last_frame + 1) state.dropped += info.frame - last_frame - 1;
    last_frame = info.frame;
    image->image_number = info.frame;
    common->GetImageFormat(image);
    common->SetPendingPoolImage(image);
    ++run.taken;
    state.images.call(static_cast<void*>(image));
    // Stopped from the image callback: nobody waits for this run any more, and
    // a pending event now would reach whoever listens after a reopen, for an
    // image that is gone.
    if (run.ended_by_its_callback()) return;
    state.raise(CAMERA_EVENT_IMAGE_PENDING, info.frame);
}

}  // namespace camera_interface
