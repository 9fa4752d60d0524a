// Images per second and bytes per second from a simulated 4096 x 3072 legacy
// camera on the USB camera-interface library to the application's image
// notification callback, which takes each image through its road (monochrome,
// or colour to 16-bit RGB) and gives it back; beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "camera_manager/oru_camera_manager.h"
#include "memcpy_baseline.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"

namespace {

// 4096 x 3072 at two bytes a pixel: image_bytes is 25,165,824.
constexpr int width = 4096;
constexpr int height = 3072;
constexpr std::size_t image_bytes = std::size_t{width} * height * 2;
// The warm-up below waits for more than twice this many images, that is more than 16.
constexpr std::uint64_t pool_images = 8;

// Counts the images the callback took and gave back. Thread-safe.
struct Taker {
    OruCameraInternal* camera = nullptr;
    bool colour = false;
    std::mutex mutex;
    std::condition_variable taken_one;
    std::uint64_t taken = 0;

    // Runs on the thread that delivers notifications: a non-zero code is ignored, and the pending
    // image (colour with argument 1, else monochrome) is freed back at once. Only then is the
    // count raised under the mutex; waiters are notified after the lock is released.
    static void notification(std::int32_t code, void* context)
    {
        if (code != 0) return;
        auto* taker = static_cast<Taker*>(context);
        OruImage* image = taker->colour ? taker->camera->GetPendingColorImage(1) : taker->camera->GetPendingImage();
        if (image == nullptr) return;
        taker->camera->FreeImage(image);
        {
            std::lock_guard lock(taker->mutex);
            ++taker->taken;
        }
        taker->taken_one.notify_all();
    }

    // True once more than count images were taken; false if 20 seconds pass first. With count 100
    // it returns at the 101st image.
    bool wait_beyond(std::uint64_t count)
    {
        std::unique_lock lock(mutex);
        return taken_one.wait_for(lock, std::chrono::seconds(20), [&] { return taken > count; });
    }
    std::uint64_t count()
    {
        std::lock_guard lock(mutex);
        return taken;
    }
};

struct Camera_deleter {
    void operator()(kx_sim_legacy_camera* camera) const { kx_sim_legacy_camera_destroy(camera); }
};

// One simulated camera, found and opened through the camera manager, acquiring.
class Running_camera {
public:
    // Each step returns early on failure, leaving started_ false, which the caller checks. The
    // simulated camera is plugged before the manager is opened and asked for cameras.
    explicit Running_camera(bool colour)
    {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, KX_SIM_LEGACY_USB);
        config.sensor_width = width;
        config.sensor_height = height;
        if (colour) {
            config.cfa_phase = 1;
            config.pattern = KX_SIM_LEGACY_PATTERN_BAYER_LEVELS;
        }
        char reason[256] = "";
        camera_.reset(kx_sim_legacy_camera_create(&config, reason, sizeof reason));
        if (!camera_ || !kx_sim_legacy_camera_plug(camera_.get())) return;
        manager_ = oru::OruCameraManager::Create();
        if (manager_ == nullptr || !manager_->Open() || manager_->GetNumberOfCameras() < 1) return;
        taker_.camera = static_cast<OruCameraInternal*>(manager_->GetCamera(0));
        taker_.colour = colour;
        OruCameraInternal* camera = taker_.camera;
        if (camera == nullptr || !camera->Open()) return;
        if (colour) {
            // Two transforms are concatenated and the pipeline committed before the callback is
            // set and acquisition starts.
            camera->ConcatenateColorTransform(8, 0);
            camera->ConcatenateColorTransform(1, 0);
            camera->CommitColorPipeline();
        }
        // The && means Start is not called when setting the callback fails.
        started_ = camera->SetImageNotificationCallback(&Taker::notification, &taker_) && camera->Start();
    }
    // Without a manager nothing was opened, and Stop runs only after a successful start. Members
    // are destroyed after this body in reverse order, so the simulated camera goes last, after the
    // manager is closed.
    ~Running_camera()
    {
        if (manager_ == nullptr) return;
        if (started_) taker_.camera->Stop();
        manager_->Close();
        oru::OruCameraManager::Destroy(manager_);
    }
    Running_camera(const Running_camera&) = delete;
    Running_camera& operator=(const Running_camera&) = delete;

    bool started() const { return started_; }
    Taker& taker() { return taker_; }

private:
    std::unique_ptr<kx_sim_legacy_camera, Camera_deleter> camera_;
    oru::OruCameraManager* manager_ = nullptr;
    Taker taker_;
    bool started_ = false;
};

// Counting starts from the count seen after the warm-up. Each iteration waits for one image past
// seen and moves seen by one, so early arrivals let later waits return at once and each image is
// one iteration.
void camera_to_callback(benchmark::State& state, bool colour)
{
    Running_camera running(colour);
    if (!running.started()) {
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    Taker& taker = running.taker();
    // Warmed up: every pool image has been through the road once, so its
    // colour buffer and planes are made.
    if (!taker.wait_beyond(2 * pool_images)) {
        state.SkipWithError("no image reached the callback");
        return;
    }
    std::uint64_t seen = taker.count();
    for (auto _ : state) {
        if (!taker.wait_beyond(seen)) {
            state.SkipWithError("images stopped coming");
            break;
        }
        ++seen;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image_bytes));
}

void mono_to_callback(benchmark::State& state) { camera_to_callback(state, false); }
void colour_to_callback(benchmark::State& state) { camera_to_callback(state, true); }

void memcpy_image(benchmark::State& state)
{
    bench::copy_each_iteration(state, image_bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

// At least two seconds of real time per acquisition benchmark, as waiting for images is not CPU
// time.
BENCHMARK(mono_to_callback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(colour_to_callback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(memcpy_image)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
