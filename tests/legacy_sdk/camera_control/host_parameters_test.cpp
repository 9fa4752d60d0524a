// Host-side parameters: the ones the control answers itself.
#include <cstring>

#include "tests/legacy_sdk/camera_control/parameter_fixture.h"
#include "tests/legacy_sdk/support/captured_log.h"

namespace {

using namespace oru;

using HostParameters = Parameter_fixture;

// Nothing is written before these reads, so each value is what a freshly opened control reports
// for the fixture's default USB camera.
TEST_F(HostParameters, AMonochromeCameraAnswersItsDefaults)
{
    EXPECT_EQ(get(ORU_PARAM_TAP_BALANCE_ENABLE), 1u);
    EXPECT_EQ(get(ORU_PARAM_NUM_IMAGE_BUFFERS), 8u);
    EXPECT_EQ(get(ORU_PARAM_DROPPED_FRAMES), 0u);
    EXPECT_EQ(get(ORU_PARAM_EXPOSURE_UNIT), 0u);
    EXPECT_EQ(get(ORU_PARAM_HW_TRIGGER_ACTIVE), 0u);
    EXPECT_EQ(get(ORU_PARAM_COLOR_FILTER_PHASE), 0u);
    EXPECT_EQ(get_text(ORU_PARAM_COLOR_FILTER_TYPE), "mono");
    EXPECT_EQ(get_text(ORU_PARAM_COLOR_IR_FILTER_TYPE), "");
    EXPECT_EQ(get_text(ORU_PARAM_CCM_OUTPUT_COLOR_SPACE), "");
    double matrix[9] = {};
    EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX, sizeof matrix, matrix));
    // i % 4 == 0 holds for i = 0, 4 and 8, the diagonal of a row-major 3x3, so the matrix must
    // read back as the identity: i = 4 gives 1.0, i = 3 gives 0.0.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(matrix[i], i % 4 == 0 ? 1.0 : 0.0) << i;
}

class ColourCamera : public Parameter_fixture {
protected:
    // This replaces the fixture's SetUp without calling it, so the only camera added and opened is
    // the one configured here.
    void SetUp() override
    {
        kx_sim_legacy_camera_config config = sim_config(KX_SIM_LEGACY_USB, "C1");
        config.cfa_phase = 3;
        // The colour space and the matrix cells are given as text; snprintf bounded by each
        // field's size always ends the string. The later test reads "0.25" and "1.5" back as
        // doubles from cell 1 and cell 8.
        std::snprintf(config.output_color_space, sizeof config.output_color_space, "%s", "XYZ");
        std::snprintf(config.color_correction_matrix[1], sizeof config.color_correction_matrix[1], "%s", "0.25");
        std::snprintf(config.white_balance_matrix[8], sizeof config.white_balance_matrix[8], "%s", "1.5");
        open(config);
    }
};

TEST_F(ColourCamera, AnswersItsColourFacts)
{
    EXPECT_EQ(get_text(ORU_PARAM_COLOR_FILTER_TYPE), "Bayer");
    EXPECT_EQ(get_text(ORU_PARAM_COLOR_IR_FILTER_TYPE), "IRCF");
    EXPECT_EQ(get_text(ORU_PARAM_CCM_OUTPUT_COLOR_SPACE), "XYZ");
    EXPECT_EQ(get(ORU_PARAM_COLOR_FILTER_PHASE), 3u);
    double correction[9] = {};
    EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX, sizeof correction, correction));
    EXPECT_EQ(correction[1], 0.25);
    double white_balance[9] = {};
    EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_DEFAULT_WHITE_BALANCE_MATRIX, sizeof white_balance, white_balance));
    EXPECT_EQ(white_balance[8], 1.5);
    // Nine doubles do not fit a smaller buffer.
    EXPECT_FALSE(camera_->GetParameter(ORU_PARAM_DEFAULT_WHITE_BALANCE_MATRIX, sizeof white_balance - 1, white_balance));
}

// answer is what SetParameterU32 must return and read_back what the following read must give.
// read_back can differ from written: hardware_trigger_active writes 5 and reads 1, and
// unknown_unit writes 2, is accepted and reads 0.
struct Host_write_case {
    const char* name;
    std::uint32_t id;
    std::uint32_t written;
    bool answer;
    std::uint32_t read_back;
};

class HostWrites : public Parameter_fixture, public testing::WithParamInterface<Host_write_case> {};

TEST_P(HostWrites, AreKeptByTheControl)
{
    const Host_write_case& c = GetParam();
    // Only requests counted after this point are checked, so the camera's own traffic from Open
    // does not count.
    const int before = request_count();
    EXPECT_EQ(set(c.id, c.written), c.answer);
    EXPECT_EQ(get(c.id), c.read_back);
    // Nothing of it is written to the camera.
    for (const std::string& request : requests_since(before)) EXPECT_NE(request.rfind("SET ", 0), 0u) << request;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostWrites,
    testing::Values(Host_write_case{"hardware_trigger_active", ORU_PARAM_HW_TRIGGER_ACTIVE, 5, true, 1},
                    Host_write_case{"image_buffers", ORU_PARAM_NUM_IMAGE_BUFFERS, 4, true, 4},
                    Host_write_case{"tap_balance_off", ORU_PARAM_TAP_BALANCE_ENABLE, 0, true, 0},
                    Host_write_case{"milliseconds", ORU_PARAM_EXPOSURE_UNIT, 1, true, 1},
                    Host_write_case{"unknown_unit", ORU_PARAM_EXPOSURE_UNIT, 2, true, 0},
                    Host_write_case{"colour_filter_phase_is_read_only", ORU_PARAM_COLOR_FILTER_PHASE, 2, false, 0},
                    Host_write_case{"dropped_frames_are_read_only", ORU_PARAM_DROPPED_FRAMES, 2, false, 0}),
    case_name<Host_write_case>);

TEST_F(HostParameters, ReadOnlyParametersSaySo)
{
    // The log capture starts before the call, so the message SetParameter writes is caught. value
    // only gives the call a real value to refuse.
    Captured_log log;
    std::uint32_t value = 1;
    EXPECT_FALSE(camera_->SetParameter(ORU_PARAM_COLOR_FILTER_TYPE, &value));
    EXPECT_TRUE(log.has(ORU_LOG_INFORMATION, "ORU_PARAM_COLOR_FILTER_TYPE is a read-only parameter!"));
}

TEST_F(HostParameters, UsbLedIsTheCamerasLed)
{
    // Any nonzero value turns the LED on: 7 leaves the camera's LED at 1, and it reads back as 1.
    // A 2-byte buffer is too small for the answer and is refused.
    EXPECT_TRUE(set(ORU_PARAM_USB_ENABLE_LED, 0));
    EXPECT_EQ(kx_sim_legacy_camera_led(sim_), 0);
    EXPECT_EQ(get(ORU_PARAM_USB_ENABLE_LED), 0u);
    EXPECT_TRUE(set(ORU_PARAM_USB_ENABLE_LED, 7));
    EXPECT_EQ(kx_sim_legacy_camera_led(sim_), 1);
    EXPECT_EQ(get(ORU_PARAM_USB_ENABLE_LED), 1u);
    std::uint16_t too_small = 0;
    EXPECT_FALSE(camera_->GetParameter(ORU_PARAM_USB_ENABLE_LED, sizeof too_small, &too_small));
}

TEST_F(HostParameters, RoiBinWritesAndReadsItsSixRegisters)
{
    // The fields go in the order of the registers array: horizontal and vertical origin, pixels,
    // then bins. Reading the parameter back must give the same bytes.
    const OruRoiBin written{8, 4, 320, 240, 2, 2};
    EXPECT_TRUE(camera_->SetParameter(ORU_PARAM_ROI_BIN, &written));
    const int registers[6] = {H_ROI_ORIGIN, V_ROI_ORIGIN, H_ROI_PIXELS, V_ROI_PIXELS, H_BIN, V_BIN};
    const std::uint32_t expected[6] = {8, 4, 320, 240, 2, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(camera_register(registers[i]), expected[i]) << i;
    OruRoiBin read{};
    EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_ROI_BIN, sizeof read, &read));
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    std::uint32_t too_small = 0;
    EXPECT_FALSE(camera_->GetParameter(ORU_PARAM_ROI_BIN, sizeof too_small, &too_small));
}

// A refused register stops the rest: no later field is written.
TEST_F(HostParameters, RoiBinStopsAtARefusedWrite)
{
    const OruRoiBin written{8, 4, 320, 240, 2, 2};
    const int before = request_count();
    // The fault hits only the next register reply, the first field's write. So the request list
    // holds that one SET and nothing for the five fields after it.
    reply_exception(SYNC_TABLE_EXCEPTION_BAD_INDEX);
    EXPECT_FALSE(camera_->SetParameter(ORU_PARAM_ROI_BIN, &written));
    EXPECT_EQ(requests_since(before), std::vector<std::string>{"SET 17 8"});
}

TEST_F(HostParameters, UpdateParametersWaitsForTheCalculation)
{
    const int before = request_count();
    std::uint32_t any = 0;
    // Only the first and last requests are checked. The write comes first, and a read of the same
    // register comes last, after which the camera's CALC_STATE is 2.
    EXPECT_TRUE(camera_->SetParameter(ORU_PARAM_UPDATE_PARAMETERS, &any));
    const std::vector<std::string> requests = requests_since(before);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "SET 37 1");
    EXPECT_EQ(requests.back(), "GET 37");
    EXPECT_EQ(camera_register(CALC_STATE), 2u);

    Captured_log log;
    // A read of this write-only parameter gets no value and logs an error.
    EXPECT_EQ(get(ORU_PARAM_UPDATE_PARAMETERS), std::nullopt);
    EXPECT_TRUE(log.has(ORU_LOG_ERROR, "Failed to read write-only parameter ORU_PARAM_UPDATE_PARAMETERS"));

    // With the write's reply carrying a bad index, the update reports failure.
    reply_exception(SYNC_TABLE_EXCEPTION_BAD_INDEX);
    EXPECT_FALSE(camera_->SetParameter(ORU_PARAM_UPDATE_PARAMETERS, &any));
}

}  // namespace
