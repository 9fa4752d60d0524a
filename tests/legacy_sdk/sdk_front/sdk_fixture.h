// A test of the SDK front: oru_sdk loaded by file name, simulated legacy
// cameras for it to find, and the SDK object destroyed at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "tests/legacy_sdk/sdk_front/sdk_library.h"

class Sdk_fixture : public testing::Test {
protected:
    ~Sdk_fixture() override
    {
        if (sdk_ != nullptr) library_.destroy(sdk_);
    }

    // The SDK object, made once per test.
    OruSDK* sdk()
    {
        if (sdk_ == nullptr) sdk_ = library_.create();
        return sdk_;
    }

    // Hands the SDK object back, as oru_destroy_sdk does.
    void destroy_sdk()
    {
        library_.destroy(sdk_);
        sdk_ = nullptr;
    }

    // A plugged simulated USB camera, serial number serial, named "camera <serial>".
    kx_sim_legacy_camera* add_camera(const char* serial, const char* port_type = "USB 3.0")
    {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, KX_SIM_LEGACY_USB);
        std::snprintf(config.serial_number, sizeof config.serial_number, "%s", serial);
        std::snprintf(config.name, sizeof config.name, "camera %s", serial);
        std::snprintf(config.port_type, sizeof config.port_type, "%s", port_type);
        char reason[256] = "";
        Camera camera(kx_sim_legacy_camera_create(&config, reason, sizeof reason));
        EXPECT_NE(camera, nullptr) << reason;
        if (camera != nullptr) {
            EXPECT_EQ(kx_sim_legacy_camera_plug(camera.get()), 1);
        }
        cameras_.push_back(std::move(camera));
        return cameras_.back().get();
    }

    struct Camera_release {
        void operator()(kx_sim_legacy_camera* camera) const { kx_sim_legacy_camera_destroy(camera); }
    };
    using Camera = std::unique_ptr<kx_sim_legacy_camera, Camera_release>;

    // Released after the SDK object, whose controls still talk to them.
    std::vector<Camera> cameras_;
    Sdk_library library_;
    OruSDK* sdk_ = nullptr;
};
