// Each camera-interface library, loaded by file name, over simulated legacy
// cameras that the test makes and plugs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_control.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "tests/sim_legacy_camera/legacy_link.h"

namespace interface_test {

struct Library_case {
    const char* name;
    int interface_type;
    const char* type_text;
};

inline const Library_case library_cases[] = {
    {"oru_framegrabber", 3, "Camera Link"},
    {"oru_ethernet", 4, "GigE"},
    {"oru_usb", 5, "USB"},
};

inline std::string library_name(const ::testing::TestParamInfo<Library_case>& info) { return info.param.name; }

class Interface_test : public ::testing::TestWithParam<Library_case> {
protected:
    void SetUp() override {
        exports = std::make_unique<Library_exports>(GetParam().name);
        ASSERT_TRUE(exports->library) << GetParam().name;
    }

    void TearDown() override {
        for (ICameraInterface* object : objects) exports->destroy_camera_interface(object);
        if (exports && exports->lib_unload) exports->lib_unload();
        for (kx_sim_legacy_camera* camera : cameras) kx_sim_legacy_camera_destroy(camera);
        kx_sim_legacy_force_camera_count(GetParam().interface_type, 0, 0);
    }

    kx_sim_legacy_camera_config config() const {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, GetParam().interface_type);
        config.sensor_width = 32;
        config.sensor_height = 16;
        return config;
    }

    // A camera of this library, plugged in unless said otherwise.
    kx_sim_legacy_camera* add_camera(const kx_sim_legacy_camera_config& config, bool plugged = true) {
        char reason[256] = "";
        kx_sim_legacy_camera* camera = kx_sim_legacy_camera_create(&config, reason, sizeof reason);
        EXPECT_NE(camera, nullptr) << reason;
        cameras.push_back(camera);
        if (camera && plugged) {
            EXPECT_EQ(kx_sim_legacy_camera_plug(camera), 1);
        }
        return camera;
    }
    kx_sim_legacy_camera* add_camera() { return add_camera(config()); }

    // The object for a camera index after counting; released after the test.
    ICameraInterface* create(int index) {
        char name[64] = "";
        ICameraInterface* object = exports->create_camera_interface(index, name);
        if (object) objects.push_back(object);
        return object;
    }
    void destroy(ICameraInterface* object) {
        objects.erase(std::find(objects.begin(), objects.end(), object));
        exports->destroy_camera_interface(object);
    }

    // A register write as the control sends it, its reply and exception read and dropped when asked.
    static void write_register(ICameraInterface* object, std::uint32_t index, std::uint32_t value,
                               bool read_reply = true) {
        const auto request = legacy_test::set_request(index, value);
        ASSERT_EQ(object->SendData(static_cast<std::uint32_t>(request.size()), request.data()), request.size());
        if (!read_reply) return;
        std::uint8_t reply[512];
        std::size_t got = 0;
        while (got < 10 + 3) {  // the value reply and an empty exception datagram at least
            const std::uint32_t n = object->RecvData(static_cast<std::uint32_t>(sizeof reply - got), reply + got, 500);
            ASSERT_GT(n, 0u);
            got += n;
        }
    }

    // One camera, counted, its object made and handed a fake control with a
    // pool of the camera's image size; connected unless said otherwise.
    void open(const kx_sim_legacy_camera_config& camera_config, int pool_images = 4, bool connect = true) {
        camera = add_camera(camera_config);
        ASSERT_EQ(exports->get_num_cameras(), 1);
        object = create(0);
        ASSERT_NE(object, nullptr);
        control = std::make_unique<Fake_control>(static_cast<std::uint32_t>(camera_config.sensor_width),
                                                 static_cast<std::uint32_t>(camera_config.sensor_height), pool_images);
        control->camera = object;
        object->SetCameraCommon(control.get());
        if (connect) {
            ASSERT_EQ(object->Connect(), 0u);
        }
    }

    std::unique_ptr<Library_exports> exports;
    std::vector<kx_sim_legacy_camera*> cameras;
    std::vector<ICameraInterface*> objects;
    kx_sim_legacy_camera* camera = nullptr;
    ICameraInterface* object = nullptr;
    std::unique_ptr<Fake_control> control;
};

}  // namespace interface_test
