// One simulated USB camera, counted and opened through the camera manager,
// whose parameters the tests reach through its OruCamera face.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "register_table/sync_table_types.h"
#include "tests/legacy_sdk/camera_manager/manager_fixture.h"

// Names a case of a table after its name field.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class Parameter_fixture : public Manager_fixture {
protected:
    void SetUp() override { open(sim_config(KX_SIM_LEGACY_USB, "P1")); }

    void open(const kx_sim_legacy_camera_config& config)
    {
        sim_ = add_camera(config);
        oru::OruCameraManager* manager = open_manager();
        ASSERT_EQ(manager->GetNumberOfCameras(), 1);
        camera_ = manager->GetCamera(0);
        ASSERT_NE(camera_, nullptr);
        ASSERT_TRUE(camera_->Open());
    }

    bool set(std::uint32_t id, std::uint32_t value) { return camera_->SetParameterU32(id, value); }

    // What GetParameter leaves in a u32; nothing when it answers false.
    std::optional<std::uint32_t> get(std::uint32_t id)
    {
        std::uint32_t value = 0;
        if (!camera_->GetParameter(id, sizeof value, &value)) return std::nullopt;
        return value;
    }

    std::string get_text(std::uint32_t id)
    {
        char text[64] = {};
        EXPECT_TRUE(camera_->GetParameter(id, sizeof text, text));
        return text;
    }

    // The camera's own view of a register.
    std::uint32_t camera_register(int index)
    {
        unsigned value = 0;
        EXPECT_EQ(kx_sim_legacy_camera_register(sim_, index, &value), 1);
        return value;
    }

    // The next register reply carries the exception code.
    void reply_exception(int code, int times = 1)
    {
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim_, 0, KX_SIM_LEGACY_FAULT_EXCEPTION, code, times), 1);
    }

    int request_count() const { return kx_sim_legacy_camera_request_count(sim_); }

    // Requests the camera received from the first-th on.
    std::vector<std::string> requests_since(int first) const
    {
        std::vector<std::string> out;
        char text[512];
        for (int i = first; i < kx_sim_legacy_camera_request_count(sim_); ++i) {
            kx_sim_legacy_camera_request_at(sim_, i, text, sizeof text);
            out.emplace_back(text);
        }
        return out;
    }

    kx_sim_legacy_camera* sim_ = nullptr;
    OruCamera* camera_ = nullptr;
};
