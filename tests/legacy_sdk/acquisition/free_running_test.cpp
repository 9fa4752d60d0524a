// Free-running acquisition end to end: the simulated camera's images reach the
// application through each camera-interface library and the whole monochrome
// road, every sample where the pattern puts it.
#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

namespace {

// One parameter row: the name becomes the test name through the instantiation's name lambda, and
// interface_type and taps go to small_config unchanged.
struct Road_case {
    const char* name;
    int interface_type;
    int taps;
    // Region of interest and line binning written to the camera; none: the whole sensor.
    std::optional<Sensor_window> region;
};

// gtest prints a failing parameter through this, so a failure names its row, for example
// "UsbLinesBinned", instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Road_case& road) { return out << road.name; }

class Free_running : public Acquisition_fixture, public testing::WithParamInterface<Road_case> {};

TEST_P(Free_running, ImagesCarryTheirFrameAndThePatternThroughTheRoad)
{
    const Road_case& road = GetParam();
    kx_sim_legacy_camera_config config = small_config(road.interface_type, "FR1", road.taps);
    kx_sim_legacy_camera* camera = add_camera(config);
    Sensor_window window = whole_sensor(config);
    // The registers are written before open_camera, so the camera is opened with the region
    // already in place.
    if (road.region) {
        window = *road.region;
        set_register(camera, oru::H_ROI_ORIGIN, window.x0);
        set_register(camera, oru::H_ROI_PIXELS, window.width);
        set_register(camera, oru::V_ROI_ORIGIN, window.y0);
        set_register(camera, oru::V_ROI_PIXELS, window.height * window.bin);
        set_register(camera, oru::V_BIN, window.bin);
    }
    oru::OruCameraControl* control = open_camera();
    ASSERT_NE(control, nullptr);
    listen(control);

    ASSERT_TRUE(control->Start()) << control->GetLastErrorName();
    // Waiting until the listener has heard three pending images means none of the three
    // GetPendingImage calls below comes back empty because it ran too early.
    ASSERT_TRUE(heard_.wait_pending(3));
    // Starting at 0 means the first image must carry a frame number of at least 1, and each later
    // one a larger number than the last.
    std::uint32_t last_frame = 0;
    for (int taken = 0; taken < 3; ++taken) {
        OruImage* image = control->GetPendingImage();
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->image_number, last_frame) << "frames come in order";
        last_frame = image->image_number;
        EXPECT_TRUE(shows_pattern(image, config, window));
        // Each image is given back before the next is taken, so the pool is never drained by this
        // loop.
        EXPECT_TRUE(control->FreeImage(image));
    }
    EXPECT_TRUE(control->Stop());
    // A last error of zero shows that no call along the way failed quietly.
    EXPECT_EQ(control->GetLastError(), 0u);
}

constexpr int usb = KX_SIM_LEGACY_USB;
constexpr int link = KX_SIM_LEGACY_FRAMEGRABBER;
constexpr int ethernet = KX_SIM_LEGACY_ETHERNET;

INSTANTIATE_TEST_SUITE_P(
    Roads, Free_running,
    testing::Values(Road_case{"UsbOneTap", usb, 1, {}}, Road_case{"LinkOneTap", link, 1, {}},
                    Road_case{"EthernetOneTap", ethernet, 1, {}}, Road_case{"UsbTwoTaps", usb, 2, {}},
                    Road_case{"LinkTwoTaps", link, 2, {}}, Road_case{"EthernetTwoTapsPacked", ethernet, 2, {}},
                    Road_case{"UsbFourTaps", usb, 4, {}}, Road_case{"LinkFourTaps", link, 4, {}},
                    Road_case{"EthernetFourTapsPacked", ethernet, 4, {}},
                    Road_case{"UsbRegion", usb, 1, Sensor_window{10, 20, 30, 16, 1}},
                    Road_case{"EthernetRegion", ethernet, 1, Sensor_window{10, 20, 30, 16, 1}},
                    Road_case{"LinkRegionTwoTaps", link, 2, Sensor_window{6, 4, 40, 20, 1}},
                    Road_case{"UsbLinesBinned", usb, 1, Sensor_window{0, 8, 64, 10, 2}},
                    Road_case{"UsbFourTapsTopRegion", usb, 4, Sensor_window{0, 4, 64, 16, 1}},
                    Road_case{"UsbFourTapsAcrossTheMiddle", usb, 4, Sensor_window{0, 12, 64, 20, 1}},
                    Road_case{"UsbFourTapsBottomRegion", usb, 4, Sensor_window{0, 28, 64, 12, 1}},
                    Road_case{"LinkFourTapsBottomRegionBinned", link, 4, Sensor_window{0, 26, 64, 6, 2}},
                    Road_case{"LinkFourTapsTopRegion", link, 4, Sensor_window{0, 4, 64, 10, 1}},
                    Road_case{"UsbFourTapsTopRegionBinned", usb, 4, Sensor_window{0, 4, 64, 8, 2}},
                    Road_case{"EthernetFourTapsTopRegion", ethernet, 4, Sensor_window{0, 4, 64, 10, 1}},
                    Road_case{"EthernetFourTapsAcrossTheMiddle", ethernet, 4, Sensor_window{0, 12, 64, 20, 1}},
                    Road_case{"EthernetFourTapsLinesBinned", ethernet, 4, Sensor_window{0, 8, 64, 8, 2}},
                    Road_case{"EthernetFourTapsOddLines", ethernet, 4, Sensor_window{0, 4, 64, 5, 1}},
                    Road_case{"EthernetFourTapsLinesBinnedToAnOddCount", ethernet, 4, Sensor_window{0, 0, 64, 9, 5}}),
    [](const testing::TestParamInfo<Road_case>& info) { return std::string(info.param.name); });

}  // namespace
