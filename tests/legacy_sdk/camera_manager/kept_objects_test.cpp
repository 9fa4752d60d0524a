// The camera manager over a USB camera-interface library that keeps one object
// per camera and answers every create of that camera with it. Such a library
// ends the process when an object it already freed is destroyed again.
#include <condition_variable>
#include <mutex>

#include "oru_camera_interface.h"
#include "tests/legacy_sdk/camera_manager/manager_fixture.h"

namespace {

// Counts connect events reaching the application.
class Connects {
public:
    static int callback(int event_id, int, const char*, const char*, const char*, void* context)
    {
        auto* connects = static_cast<Connects*>(context);
        std::lock_guard lock(connects->mutex_);
        if (event_id == ICAMERA_INTERFACE_EVENT_ID_CONNECT) ++connects->count_;
        connects->changed_.notify_all();
        return 0;
    }
    bool wait_for(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

class KeptObjects : public Manager_fixture {};

TEST_F(KeptObjects, ARecountAnswersTheSameCameraAndCloseReleasesItOnce)
{
    add_camera(sim_config(KX_SIM_LEGACY_USB, "K0"));
    oru::OruCameraManager* manager = open_manager();
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    OruCamera* first = manager->GetCamera(0);
    for (int recount = 0; recount < 2; ++recount) {
        ASSERT_EQ(manager->GetNumberOfCameras(), 1);
        EXPECT_EQ(manager->GetCamera(0), first);
    }
    ASSERT_TRUE(first->Open());
    close_manager();
}

// The connect event makes a new control around the kept object; the control it
// replaces must not take the object with it.
TEST_F(KeptObjects, AControlReplacedByAReconnectLeavesTheObjectToTheNewOne)
{
    kx_sim_legacy_camera* camera = add_camera(sim_config(KX_SIM_LEGACY_USB, "K0"));
    oru::OruCameraManager* manager = open_manager();
    Connects connects;
    ASSERT_TRUE(manager->SetCameraConnectCallback(&Connects::callback, &connects));
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    OruCamera* first = manager->GetCamera(0);
    ASSERT_EQ(kx_sim_legacy_camera_unplug(camera), 1);
    ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
    ASSERT_TRUE(connects.wait_for(1));
    OruCamera* replacement = manager->GetCamera(0);
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, first);
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    close_manager();
}

}  // namespace
