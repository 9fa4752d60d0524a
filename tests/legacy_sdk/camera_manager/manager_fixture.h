// Simulated legacy cameras seen through the three camera-interface libraries,
// and the camera manager over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera_manager/oru_camera_manager.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"

// Lets a unique_ptr own a simulated camera, so each camera the fixture keeps is destroyed when
// cameras_ is destroyed.
struct Sim_camera_deleter {
    void operator()(kx_sim_legacy_camera* camera) const { kx_sim_legacy_camera_destroy(camera); }
};
using Sim_camera = std::unique_ptr<kx_sim_legacy_camera, Sim_camera_deleter>;

// Starts from the simulator's defaults for the interface type, then sets the serial and the name
// "camera <serial>"; snprintf cuts either to its field and ends it with a zero.
inline kx_sim_legacy_camera_config sim_config(int interface_type, const char* serial)
{
    kx_sim_legacy_camera_config config;
    kx_sim_legacy_camera_default_config(&config, interface_type);
    std::snprintf(config.serial_number, sizeof config.serial_number, "%s", serial);
    std::snprintf(config.name, sizeof config.name, "camera %s", serial);
    return config;
}

class Manager_fixture : public testing::Test {
protected:
    // The manager is closed here, in the destructor body, so it closes before cameras_ is
    // destroyed. Every interface type is then forced back to zero cameras, so no count carries
    // into the next test.
    ~Manager_fixture() override
    {
        close_manager();
        for (int type : {KX_SIM_LEGACY_FRAMEGRABBER, KX_SIM_LEGACY_ETHERNET, KX_SIM_LEGACY_USB})
            kx_sim_legacy_force_camera_count(type, 0, 0);
    }

    // The returned pointer stays owned by cameras_ and is valid until the fixture is destroyed. A
    // failed create still gets pushed, as a null entry. With plugged false the camera is made but
    // left off the bus.
    kx_sim_legacy_camera* add_camera(const kx_sim_legacy_camera_config& config, bool plugged = true)
    {
        char reason[256] = "";
        Sim_camera camera(kx_sim_legacy_camera_create(&config, reason, sizeof reason));
        EXPECT_NE(camera, nullptr) << reason;
        if (camera && plugged) {
            EXPECT_EQ(kx_sim_legacy_camera_plug(camera.get()), 1);
        }
        cameras_.push_back(std::move(camera));
        return cameras_.back().get();
    }

    oru::OruCameraManager* open_manager()
    {
        manager_ = oru::OruCameraManager::Create();
        EXPECT_NE(manager_, nullptr);
        EXPECT_TRUE(manager_->Open());
        return manager_;
    }

    // A second call returns at once, because manager_ is null after the first. This is why a
    // derived fixture and this destructor can both call it.
    void close_manager()
    {
        if (manager_ == nullptr) return;
        manager_->Close();
        oru::OruCameraManager::Destroy(manager_);
        manager_ = nullptr;
    }

    oru::OruCameraManager* manager_ = nullptr;
    std::vector<Sim_camera> cameras_;
};
