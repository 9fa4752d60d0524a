// The application's callbacks while images flow: stopping and closing from
// inside them, a slow one, and callbacks replaced while they are being called.
#include <atomic>
#include <thread>

#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

// Something a callback did once, and a wait for it. Thread-safe.
class Once {
public:
    // Only the first call is recorded; later calls return early without notifying, so wait always
    // reports the first outcome.
    void done(bool result)
    {
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            result_ = result;
        }
        // The notify happens after the lock is released, so a woken waiter can take the mutex at
        // once.
        changed_.notify_all();
    }
    // The callback's result; nothing when it did not happen within callback_wait.
    std::optional<bool> wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate form also covers done having run before wait and any spurious wake-up. It
        // returns false only when callback_wait ran out with done_ still false.
        if (!changed_.wait_for(lock, callback_wait, [&] { return done_; })) return std::nullopt;
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool result_ = false;
};

// What a callback does to its camera, the first time it is called.
struct Inside_callback {
    using Act = bool (*)(oru::OruCameraControl* control);
    // Act is a plain function pointer, so only captureless lambdas like those in the tests convert
    // to it.
    Inside_callback(oru::OruCameraControl* control, Act act) : control(control), act(act) {}

    oru::OruCameraControl* control;
    Act act;
    // The atomic exchange lets act run once even if the camera calls back again, or from another
    // thread, before the stop, close or unregistering takes effect.
    std::atomic<bool> acted{false};
    Once once;

    void run()
    {
        if (!acted.exchange(true)) once.done(act(control));
    }
    // These trampolines cast the context back, so the Inside_callback must outlive its
    // registration. In each test it is declared before closing, which is therefore destroyed
    // first.
    static void notification(std::int32_t, void* context) { static_cast<Inside_callback*>(context)->run(); }
    static void image(void*, void* context) { static_cast<Inside_callback*>(context)->run(); }
};

class Callbacks : public Acquisition_fixture {};

TEST_F(Callbacks, StopFromInsideTheNotificationReturnsAndTheCameraStartsAgain)
{
    oru::OruCameraControl* control = open_only(small_config(KX_SIM_LEGACY_USB, "CB1"));
    ASSERT_NE(control, nullptr);
    Inside_callback inside{control, [](oru::OruCameraControl* camera) { return camera->Stop(); }};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetImageNotificationCallback(&Inside_callback::notification, &inside));
    ASSERT_TRUE(control->Start());
    // Comparing with optional(true) tells a timeout (nullopt) apart from Stop answering false.
    EXPECT_EQ(inside.once.wait(), std::optional<bool>(true));

    // This second start checks that the camera is still usable after being stopped from its own
    // callback. One pending image must arrive.
    listen(control);
    ASSERT_TRUE(control->Start());
    EXPECT_TRUE(heard_.wait_pending(1));
    EXPECT_TRUE(control->Stop());
}

TEST_F(Callbacks, CloseFromInsideTheImageCallbackReturnsAndTheCameraOpensAgain)
{
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_ETHERNET, "CB2");
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    Inside_callback inside{control, [](oru::OruCameraControl* camera) { return camera->Close(); }};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetImageCallback(&Inside_callback::image, &inside));
    ASSERT_TRUE(control->Start());
    EXPECT_EQ(inside.once.wait(), std::optional<bool>(true));
    // Removes the callback so the reopened camera never calls into inside. Its acted flag would
    // make run a no-op anyway.
    ASSERT_TRUE(control->SetImageCallback(nullptr, nullptr));

    ASSERT_TRUE(control->Open());
    listen(control);
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(1));
    OruImage* image = control->GetPendingImage();
    EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config)));
    EXPECT_TRUE(control->FreeImage(image));
    EXPECT_TRUE(control->Stop());
}

TEST_F(Callbacks, ACallbackMayReplaceItself)
{
    oru::OruCameraControl* control = open_only(small_config(KX_SIM_LEGACY_USB, "CB3"));
    ASSERT_NE(control, nullptr);
    // The callback unregisters itself while it is being called. If that call blocked, wait would
    // time out with nullopt and the expectation would fail.
    Inside_callback inside{control, [](oru::OruCameraControl* camera) {
                               return camera->SetImageNotificationCallback(nullptr, nullptr);
                           }};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetImageNotificationCallback(&Inside_callback::notification, &inside));
    ASSERT_TRUE(control->Start());
    EXPECT_EQ(inside.once.wait(), std::optional<bool>(true));
    EXPECT_TRUE(control->Stop());
}

// What a slow callback saw: each image it took, checked against the pattern.
struct Slow_taker {
    oru::OruCameraControl* control;
    const kx_sim_legacy_camera_config* config;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> frames;
    std::vector<std::string> faults;

    static void notification(std::int32_t code, void* context)
    {
        // Non-zero notification codes are ignored; only code 0 leads to a take.
        if (code != 0) return;
        auto* taker = static_cast<Slow_taker*>(context);
        OruImage* image = taker->control->GetPendingImage();
        // Null means no image was pending when this notification ran.
        if (image == nullptr) return;
        // The pattern and the frame number are read before FreeImage, because the image is not
        // touched after it is given back.
        const testing::AssertionResult shown = shows_pattern(image, *taker->config, whole_sensor(*taker->config));
        const std::uint32_t frame = image->image_number;
        taker->control->FreeImage(image);
        {
            std::lock_guard lock(taker->mutex);
            taker->frames.push_back(frame);
            if (!shown) taker->faults.push_back(shown.message());
        }
        taker->changed.notify_all();
        // The application is slow to finish with each image.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

TEST_F(Callbacks, ASlowCallbackSeesOrderedWholeImagesWhileTheRestAreDropped)
{
    kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_FRAMEGRABBER, "CB4");
    // At 500 frames per second a frame comes every 2 ms, while each callback sleeps 20 ms. About
    // ten frames arrive per callback, so the camera must drop some.
    config.frame_rate = 500;
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    // Aggregate initialisation sets control and config; the mutex, condition variable and both
    // vectors are value-initialised.
    Slow_taker taker{control, &config, {}, {}, {}, {}};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetImageNotificationCallback(&Slow_taker::notification, &taker));
    ASSERT_TRUE(control->Start());
    {
        std::unique_lock lock(taker.mutex);
        // On a timeout the ASSERT ends the test before Stop.
        ASSERT_TRUE(taker.changed.wait_for(lock, callback_wait, [&] { return taker.frames.size() >= 12; }));
    }
    // Stopped while the callback is likely inside its slow part.
    EXPECT_TRUE(control->Stop());
    std::lock_guard lock(taker.mutex);
    // gtest streams the message only when the check fails, so front() is reached only when faults
    // is non-empty.
    EXPECT_TRUE(taker.faults.empty()) << taker.faults.front();
    // Frame numbers must never decrease; equal neighbours would still pass.
    EXPECT_TRUE(std::is_sorted(taker.frames.begin(), taker.frames.end()));
    EXPECT_GT(control->GetCameraInterface()->GetDroppedFrames(), 0u) << "the camera ran ahead of the callback";
}

// A context the application frees as soon as the callback is replaced.
struct Owned_context {
    static constexpr std::uint32_t alive = 0xA11CE;
    std::uint32_t magic = alive;
    std::atomic<int>* calls;
    // The destructor zeroes magic, and notification aborts the whole run when magic is not alive.
    ~Owned_context() { magic = 0; }

    static void notification(std::int32_t, void* context)
    {
        auto* owned = static_cast<Owned_context*>(context);
        if (owned->magic != alive) std::abort();
        ++*owned->calls;
    }
};

TEST_F(Callbacks, AReplacedCallbackIsNeverCalledWithAFreedContext)
{
    oru::OruCameraControl* control = open_only(small_config(KX_SIM_LEGACY_USB, "CB5"));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->SetImageCallback(
        [](void*, void* context) {
            // Keeps images flowing: each is given back at once.
            auto* control = static_cast<oru::OruCameraControl*>(context);
            // Null from GetPendingImage is skipped; each image that is taken is freed at once.
            if (OruImage* taken = control->GetPendingImage()) control->FreeImage(taken);
        },
        control));
    std::atomic<int> calls{0};
    auto context = std::make_unique<Owned_context>();
    context->calls = &calls;
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetImageNotificationCallback(&Owned_context::notification, context.get()));
    ASSERT_TRUE(control->Start());
    // Swaps while images come, until enough calls went through the swapped callbacks.
    const auto give_up = std::chrono::steady_clock::now() + callback_wait;
    // The loop ends after 100 counted calls or when callback_wait passes, whichever comes first.
    while (calls < 100 && std::chrono::steady_clock::now() < give_up) {
        auto next = std::make_unique<Owned_context>();
        next->calls = &calls;
        ASSERT_TRUE(control->SetImageNotificationCallback(&Owned_context::notification, next.get()));
        context = std::move(next);  // the old one is freed here
    }
    EXPECT_TRUE(control->Stop());
    // The callback is cleared while the last context still exists. closing, declared after
    // context, is destroyed before it at scope end.
    EXPECT_TRUE(control->SetImageNotificationCallback(nullptr, nullptr));
    // Fewer than 100 calls means the loop above gave up on time.
    EXPECT_GE(calls.load(), 100);
}

}  // namespace
