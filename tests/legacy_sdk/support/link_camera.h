// A camera-interface object over the simulated legacy camera's link, for
// exchanges with the simulated camera without a camera-interface library.
// With a fake clock, a read that finds nothing waits only briefly and moves
// the fake clock by its whole time-out.
#pragma once

#include <gtest/gtest.h>

#include "tests/legacy_sdk/support/idle_camera_interface.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "sim/legacy_camera/kx_sim_legacy_link.h"
#include "tests/legacy_sdk/support/fake_time.h"

// Thread contract: datagrams from one thread at a time.
class Link_camera final : public Idle_camera_interface {
public:
    Link_camera(kx_sim_legacy_link* link, Fake_time* time) : link_(link), time_(time) {}

    std::uint32_t SendData(std::uint32_t length, const void* data) override
    {
        return kx_sim_legacy_link_send(link_, data, length);
    }
    std::uint32_t RecvData(std::uint32_t length, void* data, std::uint32_t timeout_ms) override
    {
        if (!time_)
            return kx_sim_legacy_link_receive(link_, data, length, timeout_ms);
        // Replies the camera has made are there at once; a short real wait is enough.
        std::uint32_t got = kx_sim_legacy_link_receive(link_, data, length, 2);
        if (got == 0)
            time_->advance(timeout_ms);
        return got;
    }

private:
    kx_sim_legacy_link* link_;
    Fake_time* time_;
};

// One simulated camera, plugged in and linked; released after the test.
class Simulated_camera {
public:
    explicit Simulated_camera(const kx_sim_legacy_camera_config& config)
    {
        char reason[256] = "";
        camera_ = kx_sim_legacy_camera_create(&config, reason, sizeof reason);
        EXPECT_NE(camera_, nullptr) << reason;
        if (!camera_)
            return;
        EXPECT_EQ(kx_sim_legacy_camera_plug(camera_), 1);
        link_ = kx_sim_legacy_link_open(config.interface_type, kx_sim_legacy_camera_port(camera_));
        EXPECT_NE(link_, nullptr);
    }
    ~Simulated_camera()
    {
        if (link_)
            kx_sim_legacy_link_close(link_);
        if (camera_)
            kx_sim_legacy_camera_destroy(camera_);
    }
    Simulated_camera(const Simulated_camera&) = delete;
    Simulated_camera& operator=(const Simulated_camera&) = delete;

    static kx_sim_legacy_camera_config usb_config()
    {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, KX_SIM_LEGACY_USB);
        return config;
    }

    kx_sim_legacy_camera* camera() const { return camera_; }
    kx_sim_legacy_link* link() const { return link_; }

    // Requests the camera received, as its C face names them.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        char text[512];
        for (int i = 0; i < kx_sim_legacy_camera_request_count(camera_); ++i) {
            kx_sim_legacy_camera_request_at(camera_, i, text, sizeof text);
            out.emplace_back(text);
        }
        return out;
    }
    std::uint32_t camera_register(int index) const
    {
        unsigned value = 0;
        EXPECT_EQ(kx_sim_legacy_camera_register(camera_, index, &value), 1);
        return value;
    }

private:
    kx_sim_legacy_camera* camera_ = nullptr;
    kx_sim_legacy_link* link_ = nullptr;
};
