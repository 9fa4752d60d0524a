/*
 * Checks each camera-interface library's exported C entry points, loaded through Library_exports
 * for every case in library_cases. It covers whether every entry point is present, the
 * interface-type and version texts, camera counts filtered by interface type and plug state, and
 * forced counts. It also checks the texts for each camera index, with null for bad indices, the
 * bounds on creating objects, how a destroy through another library is handled, and how the
 * control pointer is kept. A separate build that exports only the three required entry points is
 * checked apart from the rest.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "interface_fixture.h"

namespace {

using namespace interface_test;

using LibraryExports = Interface_test;

TEST_P(LibraryExports, EveryEntryPointIsThere) {
    // All eleven function pointers must have been found in the loaded library.
    for (const void* entry_point :
         {reinterpret_cast<const void*>(exports->get_num_cameras), reinterpret_cast<const void*>(exports->create_camera_interface),
          reinterpret_cast<const void*>(exports->destroy_camera_interface),
          reinterpret_cast<const void*>(exports->get_camera_interface_type_str),
          reinterpret_cast<const void*>(exports->get_camera_address_str), reinterpret_cast<const void*>(exports->get_camera_name),
          reinterpret_cast<const void*>(exports->get_camera_serial_num_str),
          reinterpret_cast<const void*>(exports->get_camera_port_type), reinterpret_cast<const void*>(exports->lib_unload),
          reinterpret_cast<const void*>(exports->set_camera_connection_event_callback),
          reinterpret_cast<const void*>(exports->get_version_str)})
        EXPECT_NE(entry_point, nullptr);
}

TEST_P(LibraryExports, InterfaceTypeAndVersionNameTheLibrary) {
    EXPECT_STREQ(exports->get_camera_interface_type_str(), GetParam().type_text);
    const std::string version = exports->get_version_str();
    // The version text is the module's platform file name, padded with spaces, followed by a fixed
    // suffix.
    EXPECT_EQ(version, platform::module_file_name(GetParam().name) + "         - 2.4.0.0");
}

TEST_P(LibraryExports, CountsOnlyItsOwnPluggedCameras) {
    EXPECT_EQ(exports->get_num_cameras(), 0);
    // Three cameras are added: one plugged and of this library's type, one unplugged, and one of
    // the other interface type; only the first is counted.
    add_camera();
    add_camera(config(), false);
    auto other = config();
    other.interface_type = GetParam().interface_type == 5 ? 3 : 5;
    add_camera(other);
    EXPECT_EQ(exports->get_num_cameras(), 1);
    // Plugging the second camera makes it count as well.
    ASSERT_EQ(kx_sim_legacy_camera_plug(cameras[1]), 1);
    EXPECT_EQ(exports->get_num_cameras(), 2);
}

TEST_P(LibraryExports, ForcedCountIsPassedOn) {
    add_camera();
    // Whatever count is forced, even -1, is returned as it stands.
    ASSERT_EQ(kx_sim_legacy_force_camera_count(GetParam().interface_type, 1, -1), 1);
    EXPECT_EQ(exports->get_num_cameras(), -1);
    ASSERT_EQ(kx_sim_legacy_force_camera_count(GetParam().interface_type, 1, 9), 1);
    EXPECT_EQ(exports->get_num_cameras(), 9);
    // Only one camera really exists, so only index 0 yields an object, whatever count was forced.
    EXPECT_NE(create(0), nullptr);  // the one camera that is there
    EXPECT_EQ(create(1), nullptr);
}

TEST_P(LibraryExports, TextsOfEachCameraIndex) {
    auto first = config();
    std::strcpy(first.name, "first");
    std::strcpy(first.serial_number, "{A1}");
    std::strcpy(first.port_type, "USB 2.0");
    std::strcpy(first.address[0], "bus 2");
    // Address slot 1 is left as config() set it, and only slots 0 to 2 exist.
    std::strcpy(first.address[2], "port 7");
    auto second = config();
    std::strcpy(second.name, "second");
    add_camera(first);
    add_camera(second);
    ASSERT_EQ(exports->get_num_cameras(), 2);
    EXPECT_STREQ(exports->get_camera_name(0), "first");
    EXPECT_STREQ(exports->get_camera_name(1), "second");
    EXPECT_STREQ(exports->get_camera_serial_num_str(0), "{A1}");
    EXPECT_STREQ(exports->get_camera_port_type(0), "USB 2.0");
    EXPECT_STREQ(exports->get_camera_address_str(0, 0), "bus 2");
    EXPECT_STREQ(exports->get_camera_address_str(0, 2), "port 7");
    // Any camera index past the count, any negative index, and any address slot past 2 all yield
    // null.
    for (const char* missing : {exports->get_camera_name(2), exports->get_camera_name(-1),
                                exports->get_camera_serial_num_str(5), exports->get_camera_port_type(2),
                                exports->get_camera_address_str(0, 3), exports->get_camera_address_str(2, 0)})
        EXPECT_EQ(missing, nullptr);
}

TEST_P(LibraryExports, ObjectsAnswerTheirInterfaceType) {
    open(config(), 2, false);
    EXPECT_EQ(object->GetInterfaceType(), static_cast<std::uint32_t>(GetParam().interface_type));
    // With one camera, index 1 and index -1 both yield no object.
    EXPECT_EQ(create(1), nullptr);
    EXPECT_EQ(create(-1), nullptr);
}

TEST_P(LibraryExports, ForeignObjectIsNotDestroyed) {
    open(config(), 2, false);
    Library_exports other(GetParam().interface_type == 5 ? "oru_ethernet" : "oru_usb");
    // The other library did not make this object, so its destroy leaves it alone, and the object
    // still answers its own interface type.
    other.destroy_camera_interface(object);  // not made there: left alone
    EXPECT_EQ(object->GetInterfaceType(), static_cast<std::uint32_t>(GetParam().interface_type));
}

TEST_P(LibraryExports, ControlHandedToTheObjectIsKept) {
    open(config(), 2, false);
    EXPECT_EQ(object->GetCameraControl(), nullptr);
    // The address of the variable object serves as a control pointer that is never dereferenced.
    auto* control = reinterpret_cast<OruCamera*>(&object);  // any address: the object only keeps it
    object->SetCameraControl(control);
    EXPECT_EQ(object->GetCameraControl(), control);
}

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryExports, ::testing::ValuesIn(library_cases), library_name);

}  // namespace

namespace {

TEST(RequiredOnlyBuild, ExportsTheThreeRequiredEntryPointsAlone) {
    // REQUIRED_ONLY_LIBRARY is built to export only the three required entry points; every
    // optional name must fail to resolve.
    platform::Library library(REQUIRED_ONLY_LIBRARY);
    ASSERT_TRUE(library) << REQUIRED_ONLY_LIBRARY;
    for (const char* name : {"get_num_cameras", "create_camera_interface", "destroy_camera_interface"})
        EXPECT_NE(library.symbol<void*>(name), nullptr) << name;
    for (const char* name : {"get_camera_interface_type_str", "get_camera_address_str", "get_camera_name",
                             "get_camera_serial_num_str", "get_camera_port_type", "lib_unload",
                             "set_camera_connection_event_callback", "get_version_str"})
        EXPECT_EQ(library.symbol<void*>(name), nullptr) << name;
}

}  // namespace
