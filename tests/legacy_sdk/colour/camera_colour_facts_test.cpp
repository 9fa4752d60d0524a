// The camera's colour facts read from a register table whose values a test sets.
#include "legacy_sdk/colour/camera_colour_facts.h"
#include "register_table/sync_table_types.h"
#include "tests/legacy_sdk/support/captured_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

using Matrix = std::array<double, 9>;

// Register reads answered from the test's values: buffer registers get the
// text's bytes (32 at most, without a closing zero), value registers a u32.
class Register_values final : public oru::SyncTable {
public:
    Register_values() : SyncTable("camera") {}

    // Checks run in a fixed order: failing indexes fail even when they hold a text or a value,
    // texts win over values, and an unknown index fails. A text copies min(size, 32) bytes with no
    // closing zero, so "1.5" writes three bytes and leaves the rest of out as it was.
    bool Get(int index, void* out) override
    {
        if (failing.count(index))
            return false;
        if (auto text = texts.find(index); text != texts.end()) {
            std::memcpy(out, text->second.data(), std::min<std::size_t>(text->second.size(), 32));
            return true;
        }
        if (auto value = values.find(index); value != values.end()) {
            std::memcpy(out, &value->second, sizeof value->second);
            return true;
        }
        return false;
    }

    // Fills indexes first_index to first_index + 8 in row-major order, so first_index + 4 holds
    // the middle coefficient.
    void set_matrix(int first_index, const std::array<const char*, 9>& coefficients)
    {
        for (int k = 0; k < 9; ++k)
            texts[first_index + k] = coefficients[k];
    }

    std::map<int, std::string> texts;
    std::map<int, std::uint32_t> values;
    std::set<int> failing;
};

// The matrix the tests expect when a coefficient is refused.
const Matrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

class CameraColourFacts : public ::testing::Test {
protected:
    Register_values registers;
    // The tests find lines by their text in log and compare their count before and after a call.
    kx::Logger_record logger{"OruCameraControl", "camera"};
    Captured_log log;
};

TEST_F(CameraColourFacts, MatricesReadTheirNineCoefficientTextsRowMajor)
{
    registers.set_matrix(oru::CCM_1_1, {"1.5", "-0.2", "-.3", "+0.1", "1.25", "0", "0.05", "-1", "2"});
    registers.set_matrix(oru::DWB_1_1, {"1.8", "0", "0", "0", "1.0", "0", "0", "0", "2.1"});
    Matrix correction{}, white_balance{};
    oru::GetCameraCorrectionMatrix(registers, logger, correction.data());
    oru::GetDefaultWhiteBalanceMatrix(registers, logger, white_balance.data());
    EXPECT_EQ(correction, (Matrix{1.5, -0.2, -0.3, 0.1, 1.25, 0, 0.05, -1, 2}));
    EXPECT_EQ(white_balance, (Matrix{1.8, 0, 0, 0, 1.0, 0, 0, 0, 2.1}));
    EXPECT_TRUE(log.with_text("Failed to get a color matrix coefficient!").empty());
}

// The register's bytes need not end in a zero: only four characters count,
// and what is no number reads 0.
TEST_F(CameraColourFacts, CoefficientsAreAtMostFourCharactersAndNoNumberIsZero)
{
    // The first coefficient keeps only "1.23" of "1.2345678", giving 1.23. "abc", "" and "-" give
    // 0, "12" gives 12 and "1e1" gives 10.
    registers.set_matrix(oru::CCM_1_1, {"1.2345678", "abc", "", "0.75", "12", "-", "1e1", "0", "1"});
    Matrix correction{};
    oru::GetCameraCorrectionMatrix(registers, logger, correction.data());
    EXPECT_EQ(correction, (Matrix{1.23, 0, 0, 0.75, 12, 0, 10, 0, 1}));
}

// A coefficient read that fails, or one that is no finite number, refuses the
// whole matrix.
TEST_F(CameraColourFacts, AFailedReadOrANonFiniteCoefficientGivesTheIdentityWithOneErrorLine)
{
    // A null middle stands for a failed read of DWB_2_2. Each round resets all nine texts and
    // clears failing, so only the middle register differs. Comparing against earlier then proves
    // exactly one new error line per round; "NAN" shows upper case is refused too.
    for (const char* middle : {static_cast<const char*>(nullptr), "nan", "inf", "-inf", "NAN"}) {
        SCOPED_TRACE(middle ? middle : "failed read");
        const std::string error = "Failed to get a color matrix coefficient!";
        const std::size_t earlier = log.with_text(error).size();
        registers.set_matrix(oru::DWB_1_1, {"2", "2", "2", "2", "2", "2", "2", "2", "2"});
        registers.failing.clear();
        if (middle)
            registers.texts[oru::DWB_2_2] = middle;
        else
            registers.failing.insert(oru::DWB_2_2);
        Matrix white_balance{};
        oru::GetDefaultWhiteBalanceMatrix(registers, logger, white_balance.data());
        EXPECT_EQ(white_balance, identity);
        const auto lines = log.with_text(error);
        ASSERT_EQ(lines.size(), earlier + 1);
        EXPECT_EQ(lines.back().level, ORU_LOG_ERROR);
    }
}

TEST_F(CameraColourFacts, CfaPhaseIs1To4Or0)
{
    // 5 and 0xFFFFFFFF check that out-of-range values give 0 and do not wrap into 1 to 4. A failed
    // read also gives 0.
    for (std::uint32_t phase : {0u, 1u, 2u, 3u, 4u, 5u, 0xFFFFFFFFu}) {
        registers.values[oru::CFA_PHASE] = phase;
        EXPECT_EQ(oru::GetCfaPhase(registers), phase >= 1 && phase <= 4 ? phase : 0u) << phase;
    }
    registers.failing.insert(oru::CFA_PHASE);
    EXPECT_EQ(oru::GetCfaPhase(registers), 0u);
}

// One output colour space case: the register text, whether XYZ conversion ends up on, and whether
// the undefined-space error line is expected.
struct Space_case {
    const char* text;  // null: the read fails
    bool xyz;
    bool error_line;
};

class OutputColourSpace : public CameraColourFacts, public ::testing::WithParamInterface<Space_case> {};

TEST_P(OutputColourSpace, SetsTheXyzConversionOfBothPipelines)
{
    const Space_case& c = GetParam();
    if (c.text)
        registers.texts[oru::CCM_OUTPUT_COLOR_SPACE] = c.text;
    // Both pipelines start with the opposite of the expected flag, so a pass proves the call set
    // it rather than left it alone.
    oru::ColorPipeline camera(false, "camera"), scratchpad(false, "camera");
    camera.SetXyzOutputConversion(!c.xyz);
    scratchpad.SetXyzOutputConversion(!c.xyz);
    oru::ConfigureColorPipelineOutputColorSpace(registers, logger, camera, scratchpad);
    EXPECT_EQ(camera.XyzOutputConversion(), c.xyz);
    EXPECT_EQ(scratchpad.XyzOutputConversion(), c.xyz);
    EXPECT_EQ(log.with_text("The color space has not been defined for this camera model/unit").size(),
              c.error_line ? 1u : 0u);
    // The info line appears once in every case; after a failed read it ends in an empty text.
    EXPECT_EQ(log.with_text(std::string("output color space is ") + (c.text ? c.text : "")).size(), 1u);
}

// Only the exact text "XYZ" turns conversion on, and lower-case "xyz" is refused with the error
// line. "CCIR 709" is accepted without the error line. The 32-character text fills the whole
// buffer with no closing zero.
INSTANTIATE_TEST_SUITE_P(Spaces, OutputColourSpace,
                         ::testing::Values(Space_case{"XYZ", true, false}, Space_case{"CCIR 709", false, false},
                                           Space_case{"sRGB", false, true}, Space_case{"xyz", false, true},
                                           Space_case{"a colour space of 32 characters.", false, true},
                                           Space_case{nullptr, false, true}));

}  // namespace
