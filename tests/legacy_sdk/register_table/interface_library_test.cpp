// Register and text exchanges through each camera-interface library, loaded
// by file name as the camera manager loads it, with the simulated camera behind.
#include "register_table/sync_table.h"
#include "text_protocol/text_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "oru_camera_interface.h"
#include "platform/dynamic_library.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"

namespace {

struct Library_case {
    const char* name;
    // Selects the simulated camera's configuration for the library under test.
    int interface_type;
};

class Through_library : public ::testing::TestWithParam<Library_case> {
protected:
    void SetUp() override
    {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, GetParam().interface_type);
        // The simulated camera is created and plugged before the library is asked how many cameras
        // it sees.
        camera = kx_sim_legacy_camera_create(&config, nullptr, 0);
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
        // The library is loaded when the fixture is built, from a file name made out of the case's
        // name.
        ASSERT_TRUE(library) << GetParam().name;
        auto get_num_cameras = library.symbol<get_num_cameras_fn>("get_num_cameras");
        auto create = library.symbol<create_camera_interface_fn>("create_camera_interface");
        destroy = library.symbol<destroy_camera_interface_fn>("destroy_camera_interface");
        ASSERT_TRUE(get_num_cameras && create && destroy);
        ASSERT_EQ(get_num_cameras(), 1);
        char name[64] = "";
        // Uses camera index 0, the only camera found.
        object = create(0, name);
        ASSERT_NE(object, nullptr);
        table.SetCamera(object);
        // The register table and the text protocol share one interface object.
        text.SetCamera(object);
    }
    void TearDown() override
    {
        // destroy is called only if create gave an object, and lib_unload only if the library
        // exports it; the simulated camera is destroyed last.
        if (object)
            destroy(object);
        if (auto unload = library.symbol<lib_unload_fn>("lib_unload"))
            unload();
        kx_sim_legacy_camera_destroy(camera);
    }

    kx_sim_legacy_camera* camera = nullptr;
    platform::Library library{platform::module_file_name(GetParam().name)};
    destroy_camera_interface_fn destroy = nullptr;
    ICameraInterface* object = nullptr;
    oru::SyncTable table{"camera 0"};
    oru::TextProtocol text{"camera 0"};
};

TEST_P(Through_library, RegistersReadWriteAndDescribeThemselves)
{
    std::uint32_t width = 0;
    ASSERT_TRUE(table.Get(oru::H_SIZE, &width));
    EXPECT_EQ(width, 640u);
    ASSERT_TRUE(table.Set(oru::EXPOSURE_TIME, 1234u));
    unsigned held = 0;
    // The register is read back from the simulated camera itself to show the write reached it.
    ASSERT_EQ(kx_sim_legacy_camera_register(camera, oru::EXPOSURE_TIME, &held), 1);
    EXPECT_EQ(held, 1234u);
    oru::SyncTableAttribute attribute;
    ASSERT_TRUE(table.GetAttribute(oru::V_BIN, &attribute));
    EXPECT_STREQ(attribute.name, "V_BIN");
    char type[64] = {};
    EXPECT_FALSE(table.Get(oru::CFA_TYPE, type));
    // The failed read leaves the camera's exception code, 20 here.
    EXPECT_EQ(table.LastExceptionCode(), 20u);
}

TEST_P(Through_library, ATextCommandIsAnswered)
{
    // The command is sent with a carriage return and line feed at its end.
    ASSERT_TRUE(text.Send("name\r\n"));
    char reply[256];
    ASSERT_TRUE(text.Recv(reply, sizeof reply));
    EXPECT_NE(std::string(reply).find("\"simulated legacy camera\""), std::string::npos) << reply;
}

// The same tests run once for each of the three libraries, with each run named after its library.
INSTANTIATE_TEST_SUITE_P(Libraries, Through_library,
                         ::testing::Values(Library_case{"oru_framegrabber", KX_SIM_LEGACY_FRAMEGRABBER},
                                           Library_case{"oru_ethernet", KX_SIM_LEGACY_ETHERNET},
                                           Library_case{"oru_usb", KX_SIM_LEGACY_USB}),
                         [](const ::testing::TestParamInfo<Library_case>& info) { return info.param.name; });

}  // namespace
