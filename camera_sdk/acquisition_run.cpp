/*
 * Drives a camera's acquisition thread. start launches the thread and blocks until the thread has
 * set started_. loop then waits in the device module's "image_wait_per_frame" for each frame and
 * passes it to the callback under the process-wide frame callback lock. request_stop and finish
 * end the thread. The loop reads stop_ atomically without the mutex, while the mutex and wake_
 * serve the start handshake and cut retry pauses short. finish joins the thread, or detaches it
 * when it is called from that thread.
 */
#include "camera_sdk/acquisition_run.h"

#include <algorithm>

#include "camera_sdk/callback_lock.h"
#include "camera_sdk/error_texts.h"
#include "camera_sdk/frame_layout.h"
#include "camera_sdk/log.h"
#include "camera_sdk/sdk_calls.h"
#include "camera_sdk/thread_error_block.h"

namespace camera_sdk {

namespace {

using Clock = std::chrono::steady_clock;

// After failed waits the pause doubles, up to a cap: 1, 2, 4, 8, 16, 32, 64, 128, then 200 ms from
// the ninth failure on.
constexpr auto first_retry_delay = std::chrono::milliseconds(1);
constexpr auto longest_retry_delay = std::chrono::milliseconds(200);

}  // namespace

void Acquisition_run::start(std::shared_ptr<Camera_instance> camera, std::shared_ptr<Acquisition_run> self)
{
    // The thread holds the camera and this run: a camera closed from its own
    // callback is freed once the thread has left it. It runs inside the SDK,
    // which a close then unloads only after it has ended.
    thread_ = std::thread([camera = std::move(camera), self = std::move(self)] {
        mark_sdk_thread();
        Sdk_call inside;
        self->announce_start();
        if (inside)
            self->loop(*camera);
    });
    std::unique_lock lock(mutex_);
    // The predicate covers a notify from announce_start that arrives before this wait begins.
    wake_.wait(lock, [&] { return started_; });
}

void Acquisition_run::request_stop()
{
    {
        std::lock_guard lock(mutex_);
        // stop_ is set under the mutex, so a pause cannot check its predicate, miss the change,
        // and then sleep the whole delay.
        stop_ = true;
    }
    wake_.notify_all();
    // This also wakes a loop blocked on the frame callback lock, so it sees stopped() and breaks
    // out.
    frame_callback_lock().wake();
}

void Acquisition_run::finish()
{
    request_stop();
    if (!thread_.joinable())
        return;
    // A thread cannot join itself: std::thread::join would throw, so the run started from its own
    // callback is detached instead.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void Acquisition_run::pause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, delay, [&] { return stopped(); });
}

void Acquisition_run::announce_start()
{
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    wake_.notify_all();
}

void Acquisition_run::loop(Camera_instance& camera)
{
    auto window_start = Clock::now();
    int window_count = 0;
    auto retry_delay = first_retry_delay;
    // The slot size is read once, so a later arm that changes frame_room does not change how this
    // run cuts its frames.
    const std::size_t slot_bytes = camera.frame_room.load();
    while (!stopped()) {
        std::chrono::duration<double> elapsed = Clock::now() - window_start;
        if (elapsed.count() >= 1.0) {
            // The rate is measured over windows of at least one second; for example, 45 frames
            // over 1.5 s gives 30.0.
            camera.measured_frame_rate = window_count / elapsed.count();
            window_count = 0;
            window_start = Clock::now();
        }

        void* frame = nullptr;
        auto wait = main_api().kx_get_data;
        // When the device module has no kx_get_data, the wait counts as a failure and is retried
        // with backoff.
        int status = wait ? wait(camera.device, "image_wait_per_frame", &frame, sizeof frame) : KX_ERROR_MEMORY_DEALLOCATE;
        if (status == 0 && frame) {
            auto text = bounded_text(static_cast<const char*>(frame), slot_bytes);
            // The frame bytes, bounded by slot_bytes, are searched for a firmware error text. A
            // hit is logged and kept as the last error, but the frame is still delivered.
            if (auto hit = find_firmware_error(text)) {
                std::string message(*hit);
                KX_ERROR("Calling image_wait_per_frame failed with error message '%s'", message.c_str());
                set_last_error(("error - " + message).c_str());
            }
        }
        if (status != 0) {
            KX_ERROR("Calling image_wait_per_frame failed with error code'%d'", status);
            fail(status);
        }
        if (status != 0 || !frame) {
            KX_INFO("SDK returned a 0 buffer!");
            // A wait that keeps failing must not spin.
            if (!stopped())
                pause(retry_delay);
            retry_delay = std::min(retry_delay * 2, longest_retry_delay);
            continue;
        }
        // A frame that arrives resets the backoff, so the next failure pauses only 1 ms.
        retry_delay = first_retry_delay;
        KX_TRACE("After image_wait_per_frame, stop = %s", stopped() ? "true" : "false");
        KX_TRACE("Status = %d,   Buffer Pointer = %llx", status, log_address(frame));

        if (callback_) {
            // Another camera's callback may be disarming this camera while it holds the lock.
            if (!frame_callback_lock().lock([&] { return stopped(); }))
                break;
            auto info = read_image_metadata(static_cast<std::uint8_t*>(frame), slot_bytes);
            callback_(camera.handle, info.image, info.frame_count, info.metadata, info.metadata_size, context_);
            KX_TRACE("After Callback**********************************************");
            // Only frames handed to the callback are counted, so a run without a callback measures
            // 0 frames per second.
            ++window_count;
            frame_callback_lock().unlock();
        }
        KX_TRACE("Bottom of acquisition loop after callback");
    }
    KX_TRACE("Broken out of acquisition loop.");
}

}  // namespace camera_sdk
