// The attribute query: select (parameter, attribute) through
// ORU_PARAM_CMD_ID_ATTR_ID, read the answer through ORU_PARAM_ATTR.
#include <climits>
#include <cstring>

#include "tests/legacy_sdk/camera_control/parameter_fixture.h"

namespace {

using namespace oru;

// A read of ORU_PARAM_ATTR answers for whatever (parameter, attribute) pair was last selected. So
// each query is a select followed by a read, and a refused select leaves the earlier pair in
// place.
class Attributes : public Parameter_fixture {
protected:
    bool select(std::int32_t parameter, std::int32_t attribute)
    {
        const OruParameterAttributeId selection{parameter, attribute};
        return camera_->SetParameter(ORU_PARAM_CMD_ID_ATTR_ID, &selection);
    }

    // The answer to (parameter, attribute) as a u32; nothing when refused.
    std::optional<std::uint32_t> attribute(std::uint32_t parameter, std::uint32_t attribute_id)
    {
        // Both ids are passed as signed values because the selection struct holds int32s. The
        // refusal test below relies on this to send negative ids.
        if (!select(static_cast<std::int32_t>(parameter), static_cast<std::int32_t>(attribute_id)))
            return std::nullopt;
        // get answers nothing when the read is refused, so a row whose attribute the control does
        // not answer shows as nullopt rather than as zero.
        return get(ORU_PARAM_ATTR);
    }
};

// Every numeric attribute of one parameter.
struct Attribute_row {
    const char* name;
    std::uint32_t parameter;
    std::uint32_t data_type;
    std::uint32_t array_count;
    std::uint32_t flags;
    // Limits are signed but are compared as the u32 the control answers. A min of -40 is expected
    // as 4294967256, and a max of -1 as 4294967295.
    std::int32_t min;
    std::int32_t max;
    std::int32_t def;
};

class AttributeRows : public Attributes, public testing::WithParamInterface<Attribute_row> {};

TEST_P(AttributeRows, AnswerEachAttribute)
{
    const Attribute_row& row = GetParam();
    EXPECT_EQ(attribute(row.parameter, ORU_ATTR_DATA_TYPE), row.data_type);
    EXPECT_EQ(attribute(row.parameter, ORU_ATTR_ARRAY_COUNT), row.array_count);
    EXPECT_EQ(attribute(row.parameter, ORU_ATTR_FLAGS), row.flags);
    EXPECT_EQ(attribute(row.parameter, ORU_ATTR_MIN_VALUE), static_cast<std::uint32_t>(row.min));
    EXPECT_EQ(attribute(row.parameter, ORU_ATTR_MAX_VALUE), static_cast<std::uint32_t>(row.max));
    EXPECT_EQ(attribute(row.parameter, ORU_ATTR_DEFAULT_VALUE), static_cast<std::uint32_t>(row.def));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeRows,
    testing::Values(
        // From the camera's register table: writable registers have flags 0, others 4;
        // register data type 7 (text) answers 9.
        Attribute_row{"exposure_time", ORU_PARAM_EXPOSURE_TIME, 3, 1, 0, 1, 10000000, 10000},
        Attribute_row{"gain", ORU_PARAM_GAIN, 3, 1, 0, 0, 1023, 0},
        Attribute_row{"temperature", ORU_PARAM_TEMPERATURE, 3, 1, 4, -40, 85, 25},
        Attribute_row{"model_text", ORU_PARAM_HW_MODEL, 9, 1, 4, 0, 32, 0},
        Attribute_row{"firmware_version_text", ORU_PARAM_FW_VER, 9, 1, 4, 0, 32, 0},
        // The control's own.
        Attribute_row{"exposure_unit", ORU_PARAM_EXPOSURE_UNIT, 3, 1, 0, 0, 1, 0},
        Attribute_row{"tap_balance_enable", ORU_PARAM_TAP_BALANCE_ENABLE, 3, 1, 0, 0, 1, 1},
        Attribute_row{"image_buffers", ORU_PARAM_NUM_IMAGE_BUFFERS, 7, 1, 0, 0, -1, 8},
        Attribute_row{"update_parameters", ORU_PARAM_UPDATE_PARAMETERS, 0, 0, 0, 0, 0, 0},
        Attribute_row{"colour_filter_type", ORU_PARAM_COLOR_FILTER_TYPE, 5, 32, 0, 0, 127, 0},
        Attribute_row{"ir_filter_type", ORU_PARAM_COLOR_IR_FILTER_TYPE, 5, 32, 0, 0, 127, 0},
        Attribute_row{"colour_filter_phase", ORU_PARAM_COLOR_FILTER_PHASE, 7, 1, 0, 0, -1, 0},
        Attribute_row{"output_colour_space", ORU_PARAM_CCM_OUTPUT_COLOR_SPACE, 5, 32, 0, 0, 127, 0},
        Attribute_row{"usb_led", ORU_PARAM_USB_ENABLE_LED, 3, 1, 0, 0, 1, 1},
        Attribute_row{"hardware_trigger_active", ORU_PARAM_HW_TRIGGER_ACTIVE, 3, 1, 0, 0, 1, 0},
        Attribute_row{"dropped_frames", ORU_PARAM_DROPPED_FRAMES, 3, 1, 0, 0, -1, 0},
        Attribute_row{"exposure_microseconds", ORU_PARAM_EXPOSURE_TIME_US, 3, 1, 0, 0, -1, 0}),
    case_name<Attribute_row>);

// An array count of 6 means each limit attribute answers six int32 values in one read, 24 bytes,
// rather than one u32.
TEST_F(Attributes, RoiBinAnswersForItsSixRegisters)
{
    EXPECT_EQ(attribute(ORU_PARAM_ROI_BIN, ORU_ATTR_DATA_TYPE), 3u);
    EXPECT_EQ(attribute(ORU_PARAM_ROI_BIN, ORU_ATTR_ARRAY_COUNT), 6u);
    EXPECT_EQ(attribute(ORU_PARAM_ROI_BIN, ORU_ATTR_FLAGS), 0u);
    const struct {
        OruAttributeId id;
        std::int32_t values[6];
    } limits[] = {
        {ORU_ATTR_MIN_VALUE, {0, 0, 1, 1, 1, 1}},
        {ORU_ATTR_MAX_VALUE, {639, 479, 640, 480, 8, 8}},
        {ORU_ATTR_DEFAULT_VALUE, {0, 0, 640, 480, 1, 1}},
    };
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.id);
        ASSERT_TRUE(select(ORU_PARAM_ROI_BIN, limit.id));
        std::int32_t values[6] = {};
        // The size is given in bytes: sizeof values is 24, enough for all six.
        EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_ATTR, sizeof values, values));
        EXPECT_EQ(std::memcmp(values, limit.values, sizeof values), 0);
        // Six values do not fit one.
        EXPECT_FALSE(camera_->GetParameter(ORU_PARAM_ATTR, sizeof values[0], values));
    }
}

TEST_F(Attributes, MatrixLimitsAreDoubles)
{
    const struct {
        OruAttributeId id;
        double value;
    } limits[] = {{ORU_ATTR_MIN_VALUE, 0.0}, {ORU_ATTR_MAX_VALUE, 1.0}, {ORU_ATTR_DEFAULT_VALUE, 0.0}};
    for (std::uint32_t matrix : {ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX, ORU_PARAM_DEFAULT_WHITE_BALANCE_MATRIX}) {
        EXPECT_EQ(attribute(matrix, ORU_ATTR_DATA_TYPE), 10u);
        EXPECT_EQ(attribute(matrix, ORU_ATTR_ARRAY_COUNT), 9u);
        for (const auto& limit : limits) {
            ASSERT_TRUE(select(static_cast<std::int32_t>(matrix), limit.id));
            // The value starts at -5.0, which no limit has, so a read that writes nothing fails
            // the comparison.
            double value = -5.0;
            EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_ATTR, sizeof value, &value));
            EXPECT_EQ(value, limit.value);
        }
    }
}

struct Name_case {
    const char* name;
    std::uint32_t parameter;
    std::uint64_t size;
    const char* expected;
};

class AttributeNames : public Attributes, public testing::WithParamInterface<Name_case> {};

// The name's first 31 characters and a terminator at most, and never more than size bytes.
TEST_P(AttributeNames, AreBoundedAndTerminated)
{
    const Name_case& c = GetParam();
    ASSERT_TRUE(select(static_cast<std::int32_t>(c.parameter), ORU_ATTR_NAME));
    char buffer[64];
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_TRUE(camera_->GetParameter(ORU_PARAM_ATTR, c.size, buffer));
    EXPECT_STREQ(buffer, c.expected);
    // Only the first min(size, 32) bytes may change. For small_buffer, size 8 gives "ORU_PAR" plus
    // a terminator, and bytes 8..63 must keep 0x55. For longer_than_32, only 31 characters and the
    // terminator fit in 32.
    const std::size_t touched = c.size < 32 ? c.size : 32;
    for (std::size_t i = touched; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x55) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeNames,
    testing::Values(Name_case{"roi_bin", ORU_PARAM_ROI_BIN, 64, "ORU_PARAM_ROI_BIN"},
                    Name_case{"register_parameter", ORU_PARAM_EXPOSURE_TIME, 32, "ORU_PARAM_EXPOSURE_TIME"},
                    Name_case{"unsupported_parameter", ORU_PARAM_PIXEL_OFFSET, 32, "ORU_PARAM_PIXEL_OFFSET"},
                    Name_case{"longer_than_32", ORU_PARAM_COLOR_CAMERA_CORRECTION_MATRIX, 64,
                              "ORU_PARAM_COLOR_CAMERA_CORRECTI"},
                    Name_case{"small_buffer", ORU_PARAM_ROI_BIN, 8, "ORU_PAR"}),
    case_name<Name_case>);

// Selections outside the tables are refused before either table is indexed,
// and the last good selection stays.
TEST_F(Attributes, SelectionsOutsideTheTablesAreRefused)
{
    // The gain maximum is selected first, so every refused selection can be shown to leave the
    // read answering 1023.
    ASSERT_TRUE(select(ORU_PARAM_GAIN, ORU_ATTR_MAX_VALUE));
    // Each pair moves one index out of range while the other stays 0, which covers large, negative
    // and extreme values of both.
    const std::int32_t refused[][2] = {{73, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}, {0, 7}, {0, -1}, {0, INT_MIN}};
    for (const auto& selection : refused) {
        SCOPED_TRACE(testing::Message() << selection[0] << ", " << selection[1]);
        EXPECT_FALSE(select(selection[0], selection[1]));
        EXPECT_EQ(get(ORU_PARAM_ATTR), 1023u);
    }
}

TEST_F(Attributes, ParametersWithoutARegisterHaveNoLimits)
{
    // Pixel offset still has a name, as the names table shows, but it has no register limits to
    // answer.
    EXPECT_EQ(attribute(ORU_PARAM_PIXEL_OFFSET, ORU_ATTR_MAX_VALUE), std::nullopt);
    EXPECT_EQ(attribute(ORU_PARAM_CMD_ID_ATTR_ID, ORU_ATTR_DATA_TYPE), std::nullopt);
}

// The fixture starts fresh, so no selection has been made yet and the read is refused.
TEST_F(Attributes, NothingSelectedAnswersNothing) { EXPECT_EQ(get(ORU_PARAM_ATTR), std::nullopt); }

TEST_F(Attributes, AnAttributeRecordTheCameraRefusesIsNotAnswered)
{
    ASSERT_TRUE(select(ORU_PARAM_OPTICAL_BLACK_LEVEL, ORU_ATTR_MAX_VALUE));
    // The refusal covers a single exchange. The selection stays, so the first read after it
    // answers nothing and the next read answers again.
    reply_exception(SYNC_TABLE_EXCEPTION_BAD_INDEX);
    EXPECT_EQ(get(ORU_PARAM_ATTR), std::nullopt);
    EXPECT_EQ(get(ORU_PARAM_ATTR), 255u);
}

}  // namespace
