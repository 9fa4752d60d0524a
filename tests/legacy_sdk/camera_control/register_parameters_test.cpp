// Camera-side parameters: each written to its register, read back, held to
// the camera's limits, and the camera's exception codes.
#include <cstring>
#include <limits>

#include "tests/legacy_sdk/camera_control/parameter_fixture.h"
#include "tests/legacy_sdk/support/captured_log.h"

namespace {

using namespace oru;

// One row per parameter. in_register is what both the camera's register and the control's read
// must show, which can differ from written. For example, gain_above_its_maximum writes 5000 and
// still succeeds, but the register keeps 1023.
struct Register_case {
    const char* name;
    std::uint32_t id;
    std::uint32_t written;
    int index;                   // the register it lands in
    std::uint32_t in_register;   // what the camera keeps
    bool taken = true;           // false: the camera refuses the write, which fails
};

class RegisterParameters : public Parameter_fixture, public testing::WithParamInterface<Register_case> {};

TEST_P(RegisterParameters, AreWrittenAndReadBackAsTheCameraKeepsThem)
{
    // The register is read straight from the simulator and then through the control. Both must
    // match in_register, so the control reports the value the camera kept, not the one it sent.
    // For a refused write such as the temperature, 99 fails and 25 stays.
    const Register_case& c = GetParam();
    EXPECT_EQ(set(c.id, c.written), c.taken);
    EXPECT_EQ(camera_register(c.index), c.in_register);
    EXPECT_EQ(get(c.id), c.in_register);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegisterParameters,
    testing::Values(Register_case{"exposure_time", ORU_PARAM_EXPOSURE_TIME, 5000, EXPOSURE_TIME, 5000},
                    Register_case{"vga_gain", ORU_PARAM_VGA_GAIN, 100, VGA_GAIN, 100},
                    Register_case{"gain_is_the_vga_gain_register", ORU_PARAM_GAIN, 200, VGA_GAIN, 200},
                    Register_case{"black_level", ORU_PARAM_OPTICAL_BLACK_LEVEL, 17, OB_LEVEL, 17},
                    Register_case{"op_mode", ORU_PARAM_OP_MODE, 2, OP_MODE, 2},
                    Register_case{"cds_gain_index", ORU_PARAM_CDS_GAIN_INDEX, 1, CDS_GAIN_IDX, 1},
                    Register_case{"cooling_mode", ORU_PARAM_COOLING_MODE, 1, COOLING_MODE, 1},
                    Register_case{"turbo_mode", ORU_PARAM_TURBO_MODE, 1, TURBO_MODE, 1},
                    Register_case{"trigger_source", ORU_PARAM_HW_TRIG_SOURCE, 2, HW_TRIG_SOURCE, 2},
                    Register_case{"trigger_polarity", ORU_PARAM_HW_TRIG_POLARITY, 1, HW_TRIG_POLARITY, 1},
                    Register_case{"frame_count", ORU_PARAM_FRAME_COUNT, 10, FRAME_COUNT, 10},
                    Register_case{"x_origin", ORU_PARAM_XORIGIN, 8, H_ROI_ORIGIN, 8},
                    Register_case{"y_pixels", ORU_PARAM_YPIXELS, 240, V_ROI_PIXELS, 240},
                    Register_case{"y_bin", ORU_PARAM_YBIN, 4, V_BIN, 4},
                    Register_case{"readout_speed_index", ORU_PARAM_READOUT_SPEED_INDEX, 1, CLOCK_SPEED_IDX, 1},
                    // Values outside the camera's range: it keeps its limit.
                    Register_case{"gain_above_its_maximum", ORU_PARAM_GAIN, 5000, VGA_GAIN, 1023},
                    Register_case{"x_bin_above_its_maximum", ORU_PARAM_XBIN, 9, H_BIN, 8},
                    Register_case{"exposure_below_its_minimum", ORU_PARAM_EXPOSURE_TIME, 0, EXPOSURE_TIME, 1},
                    Register_case{"x_pixels_wider_than_the_sensor", ORU_PARAM_XPIXELS, 700, H_ROI_PIXELS, 640},
                    // A read-only or constant register: the camera refuses the value.
                    Register_case{"temperature_is_read_only", ORU_PARAM_TEMPERATURE, 99, SENSOR_TEMP, 25, false},
                    Register_case{"hardware_version_is_constant", ORU_PARAM_HW_VER, 7, HW_VERSION, 3, false}),
    case_name<Register_case>);

// write_answer and read_answer are the results expected when the next reply carries code. In the
// table only bad_index fails the read, and only change and requires_calc let the write succeed.
struct Exception_case {
    const char* name;
    int code;
    bool write_answer;
    bool read_answer;
};

class CameraExceptions : public Parameter_fixture, public testing::WithParamInterface<Exception_case> {};

// A bad index fails a write, and so does a refusal (the camera kept its
// value) and an answer that does not say the write took (incomplete data, a
// code not known); a change or a calculation to come reports a write taken.
TEST_P(CameraExceptions, FailAWriteForABadIndexOrARefusal)
{
    // The fault applies to the next register reply, and that is the reply to this write.
    reply_exception(GetParam().code);
    EXPECT_EQ(set(ORU_PARAM_OPTICAL_BLACK_LEVEL, 9), GetParam().write_answer);
}

TEST_P(CameraExceptions, FailAReadOnlyForABadIndex)
{
    // 9 is written before the fault is set up. A read_answer of true therefore means the read
    // still returns 9 although its reply carries the code.
    ASSERT_TRUE(set(ORU_PARAM_OPTICAL_BLACK_LEVEL, 9));
    reply_exception(GetParam().code);
    EXPECT_EQ(get(ORU_PARAM_OPTICAL_BLACK_LEVEL),
              GetParam().read_answer ? std::optional<std::uint32_t>(9) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CameraExceptions,
    testing::Values(Exception_case{"change", SYNC_TABLE_EXCEPTION_CHANGE, true, true},
                    Exception_case{"incomplete_data", SYNC_TABLE_EXCEPTION_INCOMPLETE_DATA, false, true},
                    Exception_case{"code_not_known", 99, false, true},
                    Exception_case{"write_to_const", SYNC_TABLE_EXCEPTION_WRITE_TO_CONST, false, true},
                    Exception_case{"bad_index", SYNC_TABLE_EXCEPTION_BAD_INDEX, false, false},
                    Exception_case{"write_to_read_only", SYNC_TABLE_EXCEPTION_WRITE_TO_READ_ONLY, false, true},
                    Exception_case{"requires_calc", SYNC_TABLE_EXCEPTION_REQUIRES_CALC, true, true}),
    case_name<Exception_case>);

// The readout speed follows the index the control wrote, but only once the
// camera took the write. (The camera is set back behind the control's back,
// so the answer shows which the control used.)
TEST_F(Parameter_fixture, ReadoutSpeedIndexTakesEffectOnlyWhenWritten)
{
    // The refused write leaves the speed at 20000000 even after the register is reset to 0. After
    // an accepted write of index 1 it reads 40000000 while the register holds 0.
    reply_exception(SYNC_TABLE_EXCEPTION_BAD_INDEX);
    EXPECT_FALSE(set(ORU_PARAM_READOUT_SPEED_INDEX, 1));
    ASSERT_EQ(kx_sim_legacy_camera_set_register(sim_, CLOCK_SPEED_IDX, 0), 1);
    EXPECT_EQ(get(ORU_PARAM_READOUT_SPEED), 20000000u);

    EXPECT_TRUE(set(ORU_PARAM_READOUT_SPEED_INDEX, 1));
    ASSERT_EQ(kx_sim_legacy_camera_set_register(sim_, CLOCK_SPEED_IDX, 0), 1);
    EXPECT_EQ(get(ORU_PARAM_READOUT_SPEED), 40000000u);
}

TEST_F(Parameter_fixture, TapsValueFollowsTheTapsIndexWritten)
{
    // The second read gives 1 although the register again holds 2, so the value follows index 0 as
    // written by the control.
    ASSERT_EQ(kx_sim_legacy_camera_set_register(sim_, SENSOR_TAPS_IDX, 2), 1);
    EXPECT_EQ(get(ORU_PARAM_TAPS_VALUE), 4u);
    EXPECT_TRUE(set(ORU_PARAM_TAPS_INDEX, 0));
    ASSERT_EQ(kx_sim_legacy_camera_set_register(sim_, SENSOR_TAPS_IDX, 2), 1);
    EXPECT_EQ(get(ORU_PARAM_TAPS_VALUE), 1u);
}

// unit is written to ORU_PARAM_EXPOSURE_UNIT first: 0 in the microseconds case, 1 in the
// milliseconds cases, 2 in the unknown one. in_register is only checked when answer is true.
struct Unit_case {
    const char* name;
    std::uint32_t unit;
    std::uint32_t id;
    std::uint32_t written;
    bool answer;
    std::uint32_t in_register;
    std::uint32_t read_back;  // EXPOSURE_TIME in the unit
};

class ExposureUnits : public Parameter_fixture, public testing::WithParamInterface<Unit_case> {};

TEST_P(ExposureUnits, ConvertMillisecondsAndRefuseWhatOverflows)
{
    const Unit_case& c = GetParam();
    // The starting register value is kept so a refused write can be shown to leave the register
    // untouched.
    const std::uint32_t before = camera_register(EXPOSURE_TIME);
    ASSERT_TRUE(set(ORU_PARAM_EXPOSURE_UNIT, c.unit));
    EXPECT_EQ(set(c.id, c.written), c.answer);
    EXPECT_EQ(camera_register(EXPOSURE_TIME), c.answer ? c.in_register : before);
    EXPECT_EQ(get(ORU_PARAM_EXPOSURE_TIME), c.read_back);
    // Whatever the unit, the microseconds parameter reads the register as it stands.
    EXPECT_EQ(get(ORU_PARAM_EXPOSURE_TIME_US), camera_register(EXPOSURE_TIME));
}

// 4294967295 / 1000 truncates to 4294967. Times 1000 that is 4294967000, which fits 32 bits, while
// 4294968 times 1000 does not.
constexpr std::uint32_t largest_ms = std::numeric_limits<std::uint32_t>::max() / 1000;

// Milliseconds are multiplied by 1000 on the way in and divided on the way out: 5 becomes register
// 5000 and reads 5. At largest_ms the camera clamps to 10000000, read as 10000. In the overflow
// case the register keeps its starting value, read as 10.
INSTANTIATE_TEST_SUITE_P(
    Table, ExposureUnits,
    testing::Values(Unit_case{"microseconds", 0, ORU_PARAM_EXPOSURE_TIME, 5000, true, 5000, 5000},
                    Unit_case{"milliseconds", 1, ORU_PARAM_EXPOSURE_TIME, 5, true, 5000, 5},
                    Unit_case{"microseconds_whatever_the_unit", 1, ORU_PARAM_EXPOSURE_TIME_US, 7000, true, 7000, 7},
                    // Fits the register's 32 bits; the camera keeps its maximum.
                    Unit_case{"largest_milliseconds", 1, ORU_PARAM_EXPOSURE_TIME, largest_ms, true, 10000000, 10000},
                    Unit_case{"milliseconds_that_overflow", 1, ORU_PARAM_EXPOSURE_TIME, largest_ms + 1, false, 0, 10},
                    Unit_case{"unknown_unit_is_ignored", 2, ORU_PARAM_EXPOSURE_TIME, 6000, true, 6000, 6000}),
    case_name<Unit_case>);

TEST_F(Parameter_fixture, IdsOutsideTheTablesAreRefusedWithoutAsking)
{
    const int before = request_count();
    std::uint32_t value = 0;
    // Get, set and the u32 read are all refused for these ids, and the u32 read gives 0.
    // 0xFFFFFFFF is only tried as a write. The empty request list shows none of them reached the
    // camera.
    for (std::uint32_t id : {73u, 74u, 1000u, 0x80000000u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(camera_->GetParameter(id, sizeof value, &value));
        EXPECT_FALSE(camera_->SetParameter(id, &value));
        EXPECT_EQ(camera_->GetParameterU32(id), 0u);
    }
    EXPECT_FALSE(camera_->SetParameter(0xFFFFFFFFu, &value));
    EXPECT_EQ(requests_since(before), std::vector<std::string>{});
}

// The model's clock values, read through the hidden ids.
TEST_F(Parameter_fixture, HiddenIdsGiveTheModelClockValues)
{
    // Ids 0x80000001 to 0x80000006 each fill an 8-byte integer. 0x80000007 answers true but leaves
    // 77 in place. A 4-byte buffer is refused, and so is a null pointer, which also logs an error.
    const std::int64_t expected[6] = {34300000, 62000000, 124000000, 64500000, 109000000, 216000000};
    for (std::uint32_t i = 0; i < 6; ++i) {
        std::int64_t value = 0;
        EXPECT_TRUE(camera_->GetParameter(0x80000001u + i, sizeof value, &value));
        EXPECT_EQ(value, expected[i]);
    }
    std::int64_t untouched = 77;
    EXPECT_TRUE(camera_->GetParameter(0x80000007u, sizeof untouched, &untouched));
    EXPECT_EQ(untouched, 77);
    std::uint32_t too_small = 0;
    EXPECT_FALSE(camera_->GetParameter(0x80000001u, sizeof too_small, &too_small));

    Captured_log log;
    EXPECT_FALSE(camera_->GetParameter(0x80000001u, 8, nullptr));
    EXPECT_TRUE(log.has(ORU_LOG_ERROR, "***ERROR***: ptr64 == 0\n"));
}

TEST_F(Parameter_fixture, UnsupportedParametersReadAsFailuresAndWriteAsNothing)
{
    // The write reports success and the read fails, yet neither sends a request to the camera.
    for (std::uint32_t id : {ORU_PARAM_PIXEL_OFFSET, ORU_PARAM_COOLING_SETPOINT, ORU_PARAM_NAMED_VALUE}) {
        SCOPED_TRACE(id);
        const int before = request_count();
        EXPECT_TRUE(set(id, 5));
        EXPECT_EQ(get(id), std::nullopt);
        EXPECT_EQ(requests_since(before), std::vector<std::string>{});
    }
}

TEST_F(Parameter_fixture, MissingValuesAreRefused)
{
    // A null value is refused for each listed id, both as a write and as a read with a stated size
    // of 64.
    for (std::uint32_t id : {ORU_PARAM_EXPOSURE_TIME, ORU_PARAM_EXPOSURE_TIME_US, ORU_PARAM_EXPOSURE_UNIT,
                             ORU_PARAM_ROI_BIN, ORU_PARAM_CMD_ID_ATTR_ID, ORU_PARAM_HW_TRIGGER_ACTIVE,
                             ORU_PARAM_USB_ENABLE_LED, ORU_PARAM_UPDATE_PARAMETERS}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(camera_->SetParameter(id, nullptr));
    }
    for (std::uint32_t id : {ORU_PARAM_EXPOSURE_TIME, ORU_PARAM_EXPOSURE_TIME_US, ORU_PARAM_HW_MODEL,
                             ORU_PARAM_ROI_BIN, ORU_PARAM_ATTR, ORU_PARAM_TAP_BALANCE_ENABLE,
                             ORU_PARAM_COLOR_FILTER_TYPE, ORU_PARAM_USB_ENABLE_LED, ORU_PARAM_TAPS_VALUE}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(camera_->GetParameter(id, 64, nullptr));
    }
}

// Texts come from their registers, firmware version included.
TEST_F(Parameter_fixture, TextParametersReadTheirRegisters)
{
    // The serial "P1" and the name "camera P1" come from the fixture's camera. The firmware
    // version cannot be written.
    EXPECT_EQ(get_text(ORU_PARAM_FW_VER), "3.2.1");
    EXPECT_EQ(get_text(ORU_PARAM_HW_MODEL), "M613");
    EXPECT_EQ(get_text(ORU_PARAM_HW_SER_NUM), "P1");
    EXPECT_EQ(get_text(ORU_PARAM_GLOBAL_CAMERA_NAME), "camera P1");
    EXPECT_FALSE(set(ORU_PARAM_FW_VER, 4));
}

// A register text as long as the register holds comes whole into a buffer with room.
TEST_F(Parameter_fixture, AFullLengthTextKeepsItsLastCharacter)
{
    // get_text reads into 64 bytes, so this expects sync_table_buffer_size to leave room there for
    // the name and its terminator.
    const std::string name(oru::sync_table_buffer_size, 'n');
    ASSERT_TRUE(camera_->SetTextCommand(("name " + name + "\r\n").c_str()));
    EXPECT_EQ(get_text(ORU_PARAM_GLOBAL_CAMERA_NAME), name);
}

// A text goes no further than the size given, and always ends.
TEST_F(Parameter_fixture, TextsStayInsideTheCallersBuffer)
{
    char buffer[8];
    std::memset(buffer, 0x55, sizeof buffer);
    // A size of 3 yields two characters and the terminator. Bytes 3 to 7 must keep their 0x55
    // fill, and a size of 0 is refused.
    EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_HW_MODEL, 3, buffer));
    EXPECT_STREQ(buffer, "M6");
    for (std::size_t i = 3; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0x55) << i;
    EXPECT_FALSE(camera_->GetParameter(ORU_PARAM_HW_MODEL, 0, buffer));

    // The u32 read of a text packs its first bytes: "camera P1" cut to "cam" and ended with a zero
    // byte, checked byte by byte through memcpy.
    const std::uint32_t packed = camera_->GetParameterU32(ORU_PARAM_GLOBAL_CAMERA_NAME);
    char four[4];
    std::memcpy(four, &packed, sizeof four);
    EXPECT_EQ(std::string(four, 4), std::string("cam\0", 4));
}

}  // namespace
