// Two threads of one camera, each inside a callback or a call, each doing
// what the thread contract allows, where one would wait for the other: the
// program's take runs its scratchpad callback, which stops, closes or
// restarts the camera (joining the image thread) or changes a callback,
// while the image thread, inside the notification callback, changes a
// callback; or the notification callback closes or destroys the SDK while
// the program's thread is inside Stop or Start (which join the image
// thread). Every call must return within a bound; a deadlock ends the run.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "tests/legacy_sdk/acquisition/colour_levels.h"
#include "tests/support/barrier.h"
#include "tests/support/finishes_within.h"
#include "tests/support/named_case.h"

namespace {

constexpr std::chrono::seconds bound{15};

// Something one thread did, and a bounded wait for it on another. Thread-safe.
class Done {
public:
    void set(bool answer)
    {
        {
            std::lock_guard hold(mutex_);
            answer_ = answer;
        }
        changed_.notify_all();
    }
    // The answer; nullopt when it did not come within the bound.
    std::optional<bool> wait()
    {
        std::unique_lock hold(mutex_);
        changed_.wait_for(hold, bound, [&] { return answer_.has_value(); });
        return answer_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> answer_;
};

void ignore_control_event(std::int32_t, void*) {}

// ---------------------------------------------------------------------------
// The scratchpad callback against a change on the image thread.

enum class Scratch_pad_action { stop, close, restart, change };

struct Scratch_pad_case {
    const char* name;
    Scratch_pad_action action;
    friend void PrintTo(const Scratch_pad_case& row, std::ostream* out) { *out << row.name; }
};

// Once the program's take is in its scratchpad callback, the next
// notification meets it there; then the image thread changes a callback while
// the scratchpad acts.
struct Meeting_callbacks {
    oru::OruCameraControl* control;
    Scratch_pad_action action;
    Barrier meet{2};
    std::atomic<bool> take_begun{false};
    std::atomic<bool> met{false};
    std::atomic<bool> acted{false};
    Done changed_on_image_thread{};
    std::optional<bool> scratch_pad_answer{};  // on the taking thread only

    static void notification(std::int32_t, void* context)
    {
        auto* self = static_cast<Meeting_callbacks*>(context);
        if (!self->take_begun || self->met.exchange(true)) return;
        self->meet.arrive_and_wait();
        self->changed_on_image_thread.set(self->control->SetCameraControlCallback(&ignore_control_event, self));
    }

    static void scratch_pad(OruColorImage*, void* context)
    {
        auto* self = static_cast<Meeting_callbacks*>(context);
        if (self->acted.exchange(true)) return;
        self->meet.arrive_and_wait();
        self->scratch_pad_answer = self->act();
    }

    bool act() const
    {
        switch (action) {
        case Scratch_pad_action::stop:
            return control->Stop();
        case Scratch_pad_action::close:
            return control->Close();
        case Scratch_pad_action::restart:
            return control->Start();
        case Scratch_pad_action::change:
            return control->SetTextCommandCallback(nullptr, nullptr);
        }
        return false;
    }
};

class Scratch_pad_against_image_thread : public Acquisition_fixture,
                                         public testing::WithParamInterface<Scratch_pad_case> {};

TEST_P(Scratch_pad_against_image_thread, BothReturn)
{
    const kx_sim_legacy_camera_config config = colour_config("CC1", 2);
    oru::OruCameraControl* control = open_only(config);
    ASSERT_NE(control, nullptr);
    linear_identity(control);
    Meeting_callbacks callbacks{control, GetParam().action};
    const auto closing = close_cameras_first();
    ASSERT_TRUE(control->SetScratchPadCallback(&Meeting_callbacks::scratch_pad, &callbacks));
    ASSERT_TRUE(control->SetCameraControlCallback(&Heard_callbacks::control, &heard_));
    ASSERT_TRUE(control->SetImageNotificationCallback(&Heard_callbacks::notification, &heard_));
    ASSERT_TRUE(control->Start());
    ASSERT_TRUE(heard_.wait_pending(1));
    ASSERT_TRUE(control->SetImageNotificationCallback(&Meeting_callbacks::notification, &callbacks));

    OruColorImage* image = nullptr;
    finishes_within(bound, "the take whose scratchpad callback acts", [&] {
        callbacks.take_begun = true;
        image = control->GetPendingColorImage(full_road);
    });
    EXPECT_EQ(callbacks.scratch_pad_answer, std::optional<bool>(true));
    EXPECT_EQ(callbacks.changed_on_image_thread.wait(), std::optional<bool>(true));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(image, widened(levels(config, image->image_number)), 3));
    EXPECT_TRUE(control->FreeColorImage(image));
    EXPECT_TRUE(control->Stop());
}

INSTANTIATE_TEST_SUITE_P(Actions, Scratch_pad_against_image_thread,
                         testing::Values(Scratch_pad_case{"Stop", Scratch_pad_action::stop},
                                         Scratch_pad_case{"Close", Scratch_pad_action::close},
                                         Scratch_pad_case{"Restart", Scratch_pad_action::restart},
                                         Scratch_pad_case{"CallbackChange", Scratch_pad_action::change}),
                         Case_name());

// ---------------------------------------------------------------------------
// The SDK closed or destroyed from the notification callback while the
// program's thread is inside Stop or Start.

enum class Program_call { stop, start };
enum class Sdk_end { close, destroy };

struct Sdk_end_case {
    const char* name;
    Program_call call;
    Sdk_end end;
    friend void PrintTo(const Sdk_end_case& row, std::ostream* out) { *out << row.name; }
};

// The first notification tells the program's thread to make its call, waits
// until that call is under way (its log line), then ends the SDK.
struct Ending_notification {
    OruSDK* sdk;
    Sdk_end end;
    const char* call_line;
    const Captured_log* log;
    std::atomic<bool> acted{false};
    Done in_callback{};
    Done ended{};

    static void notification(std::int32_t, void* context)
    {
        auto* self = static_cast<Ending_notification*>(context);
        if (self->acted.exchange(true)) return;
        self->in_callback.set(true);
        if (!self->log->wait_for_text(self->call_line, bound)) {
            self->ended.set(false);
            return;
        }
        self->ended.set(self->end == Sdk_end::close ? self->sdk->Close() : oru::OruSDKImpl::DestroyOruSDK(self->sdk));
    }
};

class Sdk_ended_against_program_call : public Acquisition_fixture,
                                       public testing::WithParamInterface<Sdk_end_case> {};

TEST_P(Sdk_ended_against_program_call, BothReturnAndTheSdkOpensAgain)
{
    const Sdk_end_case& row = GetParam();
    const kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, "CC2");
    add_camera(config);
    OruSDK* sdk = oru::OruSDKImpl::CreateOruSDK();
    ASSERT_NE(sdk, nullptr);
    ASSERT_TRUE(sdk->Open());
    ASSERT_EQ(sdk->GetNumberOfCameras(), 1);
    OruCamera* camera = sdk->GetCamera(0);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->Open());
    ASSERT_TRUE(camera->Start());
    const Captured_log log;  // from here: the call's own line only
    // The camera acquires, so a start begins by stopping it.
    Ending_notification ending{sdk, row.end,
                               row.call == Program_call::stop ? "OruCameraControl::Stop() calling m_Camera->Stop()"
                                                              : "acquiring: stopping the camera before the start",
                               &log};
    const Sdk_destroyed_last destroying;
    ASSERT_TRUE(camera->SetImageNotificationCallback(&Ending_notification::notification, &ending));
    ASSERT_EQ(ending.in_callback.wait(), std::optional<bool>(true));

    finishes_within(bound, row.call == Program_call::stop ? "Stop" : "Start",
                    [&] { row.call == Program_call::stop ? camera->Stop() : camera->Start(); });
    EXPECT_EQ(ending.ended.wait(), std::optional<bool>(true));

    if (row.end == Sdk_end::destroy) sdk = oru::OruSDKImpl::CreateOruSDK();
    ASSERT_NE(sdk, nullptr);
    ASSERT_TRUE(sdk->Open());
    ASSERT_EQ(sdk->GetNumberOfCameras(), 1);
    camera = sdk->GetCamera(0);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->Open());
    ASSERT_TRUE(camera->SetImageNotificationCallback(&Heard_callbacks::notification, &heard_));
    ASSERT_TRUE(camera->Start());
    ASSERT_TRUE(heard_.wait_pending(1));
    OruImage* image = camera->GetPendingImage();
    EXPECT_TRUE(shows_pattern(image, config, whole_sensor(config)));
    EXPECT_TRUE(camera->FreeImage(image));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Sdk_ended_against_program_call,
    testing::Values(Sdk_end_case{"CloseDuringStop", Program_call::stop, Sdk_end::close},
                    Sdk_end_case{"CloseDuringStart", Program_call::start, Sdk_end::close},
                    Sdk_end_case{"DestroyDuringStop", Program_call::stop, Sdk_end::destroy},
                    Sdk_end_case{"DestroyDuringStart", Program_call::start, Sdk_end::destroy}),
    Case_name());

}  // namespace
