// The numbered colour operations on a pipeline's pending stage.
#include "legacy_sdk/colour/concatenate_operation.h"
#include "tests/legacy_sdk/colour/f32_reference.h"
#include "tests/legacy_sdk/support/captured_log.h"

#include <gtest/gtest.h>

namespace {


using colour_test::separate_product;
using oru::ColorPipeline;
using oru::ColorPipelineStage;
using oru::Matrix3;

// Every row sums to 1, and every value is an exact binary fraction, so narrowing to float loses
// nothing.
const double correction[9] = {1.5, -0.25, -0.25, -0.125, 1.375, -0.25, 0.0625, -0.5, 1.4375};
const double white_balance[9] = {1.75, 0, 0, 0, 1, 0, 0, 0, 2.125};

// Narrows each double to float in order, the same as the pipeline's single-precision coefficients.
// The inputs here are exactly representable, so the expected matrices carry no conversion error.
Matrix3 f32(const double (&m)[9])
{
    Matrix3 values;
    for (int k = 0; k < 9; ++k)
        values[k] = static_cast<float>(m[k]);
    return values;
}

// A pipeline at 14 input bits whose camera matrices are set.
class ConcatenateOperation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The camera matrices are stored here but not applied. Only operations 8, 9 and 10
        // concatenate them onto the pending matrix.
        pipeline.SetInputBitDepth(14);
        pipeline.SetCameraCorrectionMatrix(correction);
        pipeline.SetDefaultWhiteBalanceMatrix(white_balance);
    }

    // Reads the pending stage's matrix and change flag.
    template <typename Check>
    void pending(Check check)
    {
        // Inspect hands over two stages. Only the first, the pending one, is checked, and the
        // second is ignored.
        pipeline.Inspect([&](const ColorPipelineStage& stage, const ColorPipelineStage&) { check(stage); });
    }

    ColorPipeline pipeline{false, "camera"};
};

// One output operation with the bit depth passed to it, and the pending matrix's expected output
// bits, shift, format and table flag.
struct Output_case {
    std::uint32_t operation;
    std::uint32_t bit_depth;
    std::uint32_t output_bits;
    std::uint32_t shift;
    std::uint32_t output_format;
    bool srgb;
};

class OutputOperations : public ConcatenateOperation, public ::testing::WithParamInterface<Output_case> {};

TEST_P(OutputOperations, SetDepthFormatAndCurve)
{
    const Output_case& c = GetParam();
    EXPECT_TRUE(oru::ConcatenateColorTransformImpl(pipeline, c.operation, c.bit_depth));
    pending([&](const ColorPipelineStage& stage) {
        EXPECT_TRUE(stage.matrix_changed);
        EXPECT_EQ(stage.matrix.OutputBits(), c.output_bits);
        EXPECT_EQ(stage.matrix.Shift(), c.shift);
        EXPECT_EQ(stage.matrix.OutputFormat(), c.output_format);
        EXPECT_EQ(stage.matrix.OutputTableFlag(), c.srgb);
        EXPECT_TRUE(stage.matrix.IdentityFlag()) << "no XYZ conversion for other colour spaces";
    });
}

// Operations 0 and 1 use the given depth, or the 14 input bits when it is 0. Only operation 0 sets
// the table flag. Operations 2 and 3 always give 8 bits and shift 6, whatever depth is passed,
// with formats 1 and 2.
INSTANTIATE_TEST_SUITE_P(Operations, OutputOperations,
                         ::testing::Values(Output_case{0, 0, 14, 0, 0, true}, Output_case{0, 12, 12, 2, 0, true},
                                           Output_case{1, 0, 14, 0, 0, false}, Output_case{1, 10, 10, 4, 0, false},
                                           Output_case{2, 0, 8, 6, 1, true}, Output_case{2, 12, 8, 6, 1, true},
                                           Output_case{3, 16, 8, 6, 2, true}));

TEST_F(ConcatenateOperation, UnknownOperationsAnswerFalseAndChangeNothing)
{
    // Operations 4 to 7 and 11 upward are unknown. The probes stop just short of 8, 9 and 10,
    // which act on the camera matrices.
    for (std::uint32_t operation : {4u, 5u, 6u, 7u, 11u, 1000u}) {
        EXPECT_FALSE(oru::ConcatenateColorTransformImpl(pipeline, operation, 8)) << operation;
        pending([](const ColorPipelineStage& stage) {
            EXPECT_FALSE(stage.matrix_changed);
            EXPECT_EQ(stage.matrix.OutputBits(), 0u);
            EXPECT_FALSE(stage.matrix.OutputTableFlag());
        });
    }
}

TEST_F(ConcatenateOperation, EightBitOutputBelowEightInputBitsIsRefusedAndLogged)
{
    Captured_log log;
    // At 6 input bits the 8-bit output lies above the input and is refused with one log line. The
    // operation still returns true and still sets format 1.
    pipeline.SetInputBitDepth(6);
    EXPECT_TRUE(oru::ConcatenateColorTransformImpl(pipeline, 2, 0));
    pending([](const ColorPipelineStage& stage) {
        EXPECT_EQ(stage.matrix.OutputBits(), 0u);
        EXPECT_EQ(stage.matrix.Shift(), 0u);
        EXPECT_EQ(stage.matrix.OutputFormat(), 1u);
    });
    EXPECT_EQ(log.with_text("Invalid bit depth specified!").size(), 1u);
}

TEST_F(ConcatenateOperation, CameraMatricesConcatenateInTheOrderAsked)
{
    // Operation 8 concatenates the correction and operation 9 the white balance, each on the
    // right, giving correction x white balance.
    EXPECT_TRUE(oru::ConcatenateColorTransformImpl(pipeline, 8, 0));
    EXPECT_TRUE(oru::ConcatenateColorTransformImpl(pipeline, 9, 0));
    pending([](const ColorPipelineStage& stage) {
        EXPECT_TRUE(stage.matrix_changed);
        EXPECT_EQ(stage.matrix.Coefficients(), separate_product(f32(correction), f32(white_balance)));
    });
}

TEST_F(ConcatenateOperation, Operation10PutsWhiteBalanceLeftOfCorrectionWithSrgbOutput)
{
    // Operation 10 puts white balance on the left of correction, then sets the output as operation
    // 0 would. Depth 12 gives 12 bits and shift 14 - 12 = 2.
    EXPECT_TRUE(oru::ConcatenateColorTransformImpl(pipeline, 10, 12));
    pending([](const ColorPipelineStage& stage) {
        EXPECT_EQ(stage.matrix.Coefficients(), separate_product(f32(white_balance), f32(correction)));
        EXPECT_EQ(stage.matrix.OutputBits(), 12u);
        EXPECT_EQ(stage.matrix.Shift(), 2u);
        EXPECT_TRUE(stage.matrix.OutputTableFlag());
        EXPECT_EQ(stage.matrix.OutputFormat(), 0u);
    });
}

TEST_F(ConcatenateOperation, XyzCamerasConvertBeforeTheOutputForm)
{
    // With XYZ conversion on, rgb_to_xyz and then xyz_to_rgb are multiplied on after the camera
    // matrices, each product rounded on its own.
    pipeline.SetXyzOutputConversion(true);
    EXPECT_TRUE(oru::ConcatenateColorTransformImpl(pipeline, 10, 0));
    const Matrix3 expected = separate_product(
        separate_product(separate_product(f32(white_balance), f32(correction)), oru::rgb_to_xyz), oru::xyz_to_rgb);
    pending([&](const ColorPipelineStage& stage) { EXPECT_EQ(stage.matrix.Coefficients(), expected); });
}

TEST(ConcatenateOperations, XyzConversionAppliesToEachOutputOperation)
{
    // Each operation gets a fresh pipeline, so the conversion lands on an empty matrix. It starts
    // from rgb_to_xyz as it is rather than a product with the identity.
    for (std::uint32_t operation : {0u, 1u, 2u, 3u}) {
        ColorPipeline fresh(false, "camera");
        fresh.SetInputBitDepth(14);
        fresh.SetXyzOutputConversion(true);
        EXPECT_TRUE(oru::ConcatenateColorTransformImpl(fresh, operation, 0));
        fresh.Inspect([&](const ColorPipelineStage& stage, const ColorPipelineStage&) {
            EXPECT_EQ(stage.matrix.Coefficients(), separate_product(oru::rgb_to_xyz, oru::xyz_to_rgb)) << operation;
        });
    }
}

}  // namespace
