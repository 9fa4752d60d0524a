// An image is the program's from the moment its take returns it, not before:
// the take's own scratchpad callback cannot give it back. Whatever the
// callback does next (close, re-open, restart with another size or buffer
// count, close the SDK), the take works on its own image to the end, hands it
// out whole, and no later take answers it while the program holds it.
// AddressSanitizer runs of this file catch a take reading a freed image.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "tests/legacy_sdk/acquisition/colour_levels.h"
#include "tests/support/named_case.h"

namespace {

enum class After_free { nothing, close, reopen, restart, resize, buffer_count, sdk_close };

struct Free_case {
    const char* name;
    After_free action;
    bool in_notification;  // the take runs in the image notification callback, else on the program's thread
    friend void PrintTo(const Free_case& row, std::ostream* out) { *out << row.name; }
};

// Frees its image in the first callback, then acts. Used by one take at a time.
struct Freeing_scratch_pad {
    oru::OruCameraControl* control;
    OruSDK* sdk;
    After_free action;
    std::atomic<bool> acted{false};
    std::optional<bool> freed{};   // what FreeColorImage answered
    std::optional<bool> action_answer{};

    static void callback(OruColorImage* image, void* context)
    {
        auto* pad = static_cast<Freeing_scratch_pad*>(context);
        if (pad->acted.exchange(true)) return;
        pad->freed = pad->control->FreeColorImage(image);
        pad->action_answer = pad->act();
    }

    bool act() const
    {
        switch (action) {
        case After_free::nothing:
            return true;
        case After_free::close:
            return control->Close();
        case After_free::reopen:
            return control->Close() && control->Open();
        case After_free::restart:
            return control->Start();
        case After_free::resize:
            // The camera takes a new region when stopped.
            return control->Stop() && control->SetParameterU32(ORU_PARAM_YPIXELS, 24) && control->Start();
        case After_free::buffer_count:
            return control->SetParameterU32(ORU_PARAM_NUM_IMAGE_BUFFERS, 3) && control->Start();
        case After_free::sdk_close:
            return sdk->Close();
        }
        return false;
    }
};

// Takes one colour image in the first image notification callback. Thread-safe.
struct Notification_taker {
    oru::OruCameraControl* control;
    std::mutex mutex{};
    std::condition_variable changed{};
    bool acted = false;
    bool taken = false;
    OruColorImage* image = nullptr;

    static void notification(std::int32_t code, void* context)
    {
        auto* taker = static_cast<Notification_taker*>(context);
        {
            std::lock_guard hold(taker->mutex);
            if (code != 0 || std::exchange(taker->acted, true)) return;
        }
        OruColorImage* image = taker->control->GetPendingColorImage(full_road);
        std::lock_guard hold(taker->mutex);
        taker->image = image;
        taker->taken = true;
        taker->changed.notify_all();
    }
    // The image taken; nullopt when no take ended within callback_wait.
    std::optional<OruColorImage*> wait()
    {
        std::unique_lock hold(mutex);
        if (!changed.wait_for(hold, callback_wait, [&] { return taken; })) return std::nullopt;
        return image;
    }
};

class Image_freed_in_its_take : public Acquisition_fixture, public testing::WithParamInterface<Free_case> {
protected:
    // The first camera of a new SDK object, opened.
    oru::OruCameraControl* open_through_sdk()
    {
        sdk_ = oru::OruSDKImpl::CreateOruSDK();
        if (sdk_ == nullptr || !sdk_->Open() || sdk_->GetNumberOfCameras() < 1) return nullptr;
        OruCamera* camera = sdk_->GetCamera(0);
        if (camera == nullptr || !camera->Open()) return nullptr;
        return static_cast<oru::OruCameraControl*>(static_cast<OruCameraInternal*>(camera));
    }

    // The next pending image through the whole road; null when none came within callback_wait.
    OruColorImage* next_image(oru::OruCameraControl* control)
    {
        for (;;) {
            const int pending = heard_.pending();
            if (OruColorImage* image = control->GetPendingColorImage(full_road)) return image;
            if (!heard_.wait_pending(pending + 1)) return nullptr;
        }
    }

    OruSDK* sdk_ = nullptr;
};

TEST_P(Image_freed_in_its_take, TheTakeKeepsItAndHandsItOutWhole)
{
    const Free_case& row = GetParam();
    const kx_sim_legacy_camera_config config = colour_config("TO1", 2);
    add_camera(config);
    Freeing_scratch_pad pad{nullptr, nullptr, row.action};
    Notification_taker taker{nullptr};
    const Sdk_destroyed_last destroying;
    oru::OruCameraControl* control = open_through_sdk();
    ASSERT_NE(control, nullptr);
    pad.control = taker.control = control;
    pad.sdk = sdk_;
    linear_identity(control);
    ASSERT_TRUE(control->SetScratchPadCallback(&Freeing_scratch_pad::callback, &pad));
    if (row.in_notification)
        ASSERT_TRUE(control->SetImageNotificationCallback(&Notification_taker::notification, &taker));
    else
        listen(control);

    ASSERT_TRUE(control->Start());
    std::optional<OruColorImage*> taken;
    if (row.in_notification) {
        taken = taker.wait();
    } else if (heard_.wait_pending(1)) {
        taken = control->GetPendingColorImage(full_road);
    }
    ASSERT_TRUE(taken.has_value()) << "no take ended";
    EXPECT_EQ(pad.freed, std::optional<bool>(false)) << "freed before its take returned it";
    EXPECT_EQ(pad.action_answer, std::optional<bool>(true));
    OruColorImage* held = *taken;
    if (row.action == After_free::sdk_close) {
        EXPECT_EQ(held, nullptr) << "the SDK was closed during the take";
        return;
    }
    ASSERT_NE(held, nullptr);
    const Levels held_level = widened(levels(config, held->image_number));
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(held, held_level, 3));

    // Images keep coming while the program holds it, in other records.
    if (row.in_notification) listen(control);
    ASSERT_TRUE(control->Open());
    ASSERT_TRUE(control->Start());
    const int later_takes = 2 * static_cast<int>(control->GetCameraState()->image_buffer_count);
    for (int take = 0; take < later_takes; ++take) {
        OruColorImage* later = next_image(control);
        ASSERT_NE(later, nullptr) << "take " << take;
        EXPECT_NE(later, held) << "take " << take << " answered the image the program holds";
        EXPECT_TRUE(every_pixel_is<std::uint16_t>(later, widened(levels(config, later->image_number)), 3));
        if (later != held) {
            EXPECT_TRUE(control->FreeColorImage(later));
        }
    }
    EXPECT_TRUE(control->Stop());
    EXPECT_TRUE(every_pixel_is<std::uint16_t>(held, held_level, 3)) << "the held image was overwritten";
    EXPECT_TRUE(control->FreeColorImage(held));
    EXPECT_FALSE(control->FreeColorImage(held)) << "given back twice";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, Image_freed_in_its_take,
    testing::Values(Free_case{"Nothing", After_free::nothing, false},
                    Free_case{"Close", After_free::close, false},
                    Free_case{"Reopen", After_free::reopen, false},
                    Free_case{"Restart", After_free::restart, false},
                    Free_case{"Resize", After_free::resize, false},
                    Free_case{"BufferCount", After_free::buffer_count, false},
                    Free_case{"SdkClose", After_free::sdk_close, false},
                    Free_case{"NothingInNotification", After_free::nothing, true},
                    Free_case{"CloseInNotification", After_free::close, true},
                    Free_case{"ReopenInNotification", After_free::reopen, true},
                    Free_case{"RestartInNotification", After_free::restart, true},
                    Free_case{"ResizeInNotification", After_free::resize, true},
                    Free_case{"BufferCountInNotification", After_free::buffer_count, true},
                    Free_case{"SdkCloseInNotification", After_free::sdk_close, true}),
    Case_name());

}  // namespace
