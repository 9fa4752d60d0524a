/*
 * Checks how the manager counts simulated cameras from the frame grabber, Ethernet and USB
 * libraries and places them into its slots. Each Counting_case says how many cameras each library
 * gets, optionally forces the frame grabber library's reported count, and lists the serials
 * expected in each slot. The parameterised test checks the count, each slot's camera, serial and
 * name, and the out-of-range lookups. Two further tests cover the interface type and address
 * strings, and a recount that leaves an already handed-out camera answering.
 */
#include <string>
#include <vector>

#include "tests/legacy_sdk/camera_manager/manager_fixture.h"

namespace {

struct Counting_case {
    const char* name;
    int framegrabber_cameras;
    int ethernet_cameras;
    int usb_cameras;
    // expected_count is what GetNumberOfCameras must return; cameras beyond the slots are not
    // counted.
    int forced_framegrabber_count;  // 0: not forced
    int expected_count;
    // Serial number of each slot, in slot order.
    std::vector<std::string> serials;
};

// Builds prefix0 up to prefix(count-1); for example serials("F", 3) gives F0, F1, F2, the same
// serials the test gives the cameras it adds.
std::vector<std::string> serials(const char* prefix, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// Appends b to a copy of a, for expected slots that span two libraries.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CameraCounting : public Manager_fixture, public testing::WithParamInterface<Counting_case> {};

TEST_P(CameraCounting, FillsTheSlotsInLibraryOrderUpToEight)
{
    const Counting_case& c = GetParam();
    // Cameras are added library by library with a letter and an index as serial, so the expected
    // serials read in library order.
    for (int i = 0; i < c.framegrabber_cameras; ++i)
        add_camera(sim_config(KX_SIM_LEGACY_FRAMEGRABBER, ("F" + std::to_string(i)).c_str()));
    for (int i = 0; i < c.ethernet_cameras; ++i)
        add_camera(sim_config(KX_SIM_LEGACY_ETHERNET, ("E" + std::to_string(i)).c_str()));
    for (int i = 0; i < c.usb_cameras; ++i) add_camera(sim_config(KX_SIM_LEGACY_USB, ("U" + std::to_string(i)).c_str()));
    if (c.forced_framegrabber_count != 0)
        kx_sim_legacy_force_camera_count(KX_SIM_LEGACY_FRAMEGRABBER, 1, c.forced_framegrabber_count);

    oru::OruCameraManager* manager = open_manager();
    ASSERT_EQ(manager->GetNumberOfCameras(), c.expected_count);
    // Slots below serials.size() must hold a camera named "camera <serial>"; every later slot must
    // give nullptr for both the camera and the serial.
    for (int slot = 0; slot < oru::max_cameras; ++slot) {
        SCOPED_TRACE(slot);
        if (slot < static_cast<int>(c.serials.size())) {
            ASSERT_NE(manager->GetCamera(slot), nullptr);
            ASSERT_NE(manager->GetCameraSerialNumStr(slot), nullptr);
            EXPECT_EQ(manager->GetCameraSerialNumStr(slot), c.serials[slot]);
            EXPECT_EQ(std::string(manager->GetCameraName(slot)), "camera " + c.serials[slot]);
        } else {
            EXPECT_EQ(manager->GetCamera(slot), nullptr);
            EXPECT_EQ(manager->GetCameraSerialNumStr(slot), nullptr);
        }
    }
    // -1 and 8 fall outside the slots, and address index 4 is outside the address range; each must
    // give nullptr.
    EXPECT_EQ(manager->GetCamera(-1), nullptr);
    EXPECT_EQ(manager->GetCamera(8), nullptr);
    EXPECT_EQ(manager->GetCameraAddressStr(0, 4), nullptr);
}

// In five_and_five_give_eight, F0 to F4 fill slots 0 to 4 and only E0 to E2 fit after them. In
// a_count_of_minus_one_is_skipped, the forced -1 drops both frame grabber cameras, so U0 takes
// slot 0. The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Libraries, CameraCounting,
    testing::Values(Counting_case{"no_camera", 0, 0, 0, 0, 0, {}},
                    Counting_case{"one_per_library", 1, 1, 1, 0, 3, {"F0", "E0", "U0"}},
                    Counting_case{"five_and_five_give_eight", 5, 5, 0, 0, 8, joined(serials("F", 5), serials("E", 3))},
                    Counting_case{"later_libraries_beyond_eight_are_ignored", 0, 8, 2, 0, 8, serials("E", 8)},
                    Counting_case{"a_count_of_minus_one_is_skipped", 2, 0, 1, -1, 1, {"U0"}},
                    Counting_case{"a_library_with_no_camera_is_skipped", 0, 2, 0, 0, 2, {"E0", "E1"}}),
    [](const testing::TestParamInfo<Counting_case>& info) { return std::string(info.param.name); });

TEST_F(Manager_fixture, InterfaceTypeIsThePortTypeAndAddressesComeFromTheLibrary)
{
    kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, "U0");
    std::snprintf(config.port_type, sizeof config.port_type, "%s", "USB 3.0 SuperSpeed");
    std::snprintf(config.address[0], sizeof config.address[0], "%s", "bus 2");
    add_camera(config);
    oru::OruCameraManager* manager = open_manager();
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    EXPECT_STREQ(manager->GetCameraInterfaceTypeStr(0), "USB 3.0 SuperSpeed");
    EXPECT_STREQ(manager->GetCameraAddressStr(0, 0), "bus 2");
    // Address index 3 answers with the port type, the same text as the interface type, while index
    // 0 answers with the library's address.
    EXPECT_STREQ(manager->GetCameraAddressStr(0, 3), "USB 3.0 SuperSpeed");
}

TEST_F(Manager_fixture, CountingAgainKeepsCamerasTheApplicationHolds)
{
    add_camera(sim_config(KX_SIM_LEGACY_USB, "U0"));
    oru::OruCameraManager* manager = open_manager();
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    OruCamera* first = manager->GetCamera(0);
    // Counting again must not invalidate first. Since first was never opened, IsOpen writes 0 over
    // the 7.
    ASSERT_EQ(manager->GetNumberOfCameras(), 1);
    // The camera of the first count still answers; Close releases both.
    std::uint32_t opened = 7;
    EXPECT_TRUE(first->IsOpen(&opened));
    EXPECT_EQ(opened, 0u);
}

}  // namespace
