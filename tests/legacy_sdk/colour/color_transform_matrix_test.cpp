// OruColorTransformMatrix: depths, concatenation order, single-precision
// products, the XYZ conversion and the move from a pending matrix.
#include "legacy_sdk/colour/color_transform_matrix.h"
#include "tests/legacy_sdk/colour/f32_reference.h"
#include "tests/legacy_sdk/support/captured_log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {


using oru::Matrix3;
using oru::OruColorTransformMatrix;

// Two arbitrary mixed-sign matrices that do not commute, so the order of a product shows in its
// result: a x b and b x a differ.
const Matrix3 a{1.1f, 2.3f, -0.7f, 0.3f, 1.7f, 0.9f, -1.3f, 0.6f, 2.9f};
const Matrix3 b{0.25f, -1.5f, 3.0f, 2.0f, 0.5f, -0.75f, 1.25f, 1.0f, 0.125f};

TEST(ColorTransformMatrix, StartsEmptyWithoutDepthOrTable)
{
    OruColorTransformMatrix matrix(true, "camera");
    // An empty matrix has all-zero coefficients yet IdentityFlag set, so the flag marks "nothing
    // concatenated yet" rather than describing the coefficients.
    EXPECT_EQ(matrix.Coefficients(), Matrix3{});
    EXPECT_TRUE(matrix.IdentityFlag());
    EXPECT_EQ(matrix.OutputFormat(), 0u);
    EXPECT_EQ(matrix.Shift(), 0u);
    EXPECT_EQ(matrix.MaximumValue(), 0u);
    EXPECT_EQ(matrix.InputBits(), 0u);
    EXPECT_EQ(matrix.OutputBits(), 0u);
    EXPECT_FALSE(matrix.OutputTableFlag());
    EXPECT_EQ(matrix.OutputTable(), nullptr);
    // The constructor's first argument is what UsesVectorKernels reports.
    EXPECT_TRUE(matrix.UsesVectorKernels());
    EXPECT_EQ(matrix.CameraCorrectionMatrix(), oru::identity_matrix);
    // The camera correction and white balance matrices start as the identity, unlike the
    // coefficients.
    EXPECT_EQ(matrix.WhiteBalanceMatrix(), oru::identity_matrix);
}

TEST(ColorTransformMatrix, InputDepthSetsMaximumScaleAndTable)
{
    OruColorTransformMatrix matrix(false, "camera");
    // At 14 bits the maximum is 2^14 - 1 = 16383, the scale is 2^14 = 16384 and the table has one
    // entry for each input value 0..16383. No output depth is set by this call.
    matrix.SetInputBitDepth(14);
    EXPECT_EQ(matrix.InputBits(), 14u);
    EXPECT_EQ(matrix.MaximumValue(), 16383u);
    EXPECT_EQ(matrix.InputScale(), 16384.0f);
    ASSERT_NE(matrix.OutputTable(), nullptr);
    EXPECT_EQ(matrix.OutputTable()->size(), 16384u);
    EXPECT_EQ(matrix.OutputBits(), 0u);
}

TEST(ColorTransformMatrix, OutputDepthGivesTheShift)
{
    OruColorTransformMatrix matrix(false, "camera");
    matrix.SetInputBitDepth(14);
    // The shift is input bits minus output bits: 14 - 8 = 6, and an output of 14 gives 0.
    matrix.SetOutputBitDepth(8);
    EXPECT_EQ(matrix.OutputBits(), 8u);
    EXPECT_EQ(matrix.Shift(), 6u);
    matrix.SetOutputBitDepth(14);
    EXPECT_EQ(matrix.Shift(), 0u);
}

TEST(ColorTransformMatrix, OutputDepthsOutsideTheInputAreRefusedWithOneLineEach)
{
    Captured_log log;
    OruColorTransformMatrix matrix(false, "scratchpad");
    matrix.SetInputBitDepth(14);
    matrix.SetOutputBitDepth(8);
    // Both 15, above the 14 input bits, and 0 are refused. Each writes one error line and keeps
    // the earlier depth 8 and shift 6.
    matrix.SetOutputBitDepth(15);
    matrix.SetOutputBitDepth(0);
    EXPECT_EQ(matrix.OutputBits(), 8u);
    EXPECT_EQ(matrix.Shift(), 6u);
    const auto lines = log.with_text("Invalid bit depth specified!");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, ORU_LOG_ERROR);
    // The module id is the class name, and the group id is the constructor's second argument.
    EXPECT_EQ(lines[0].module_id, "OruColorTransformMatrix");
    EXPECT_EQ(lines[0].group_id, "scratchpad");
    EXPECT_EQ(lines[0].file_name, "OruColorTransformMatrix");
    EXPECT_EQ(lines[0].function_name, "OruColorTransformMatrix::SetOutputBitDepth");
}

TEST(ColorTransformMatrix, ANewMatrixRefusesEveryOutputDepth)
{
    Captured_log log;
    OruColorTransformMatrix matrix(false, "camera");
    // With no input depth the input bits are 0, so every output depth lies above them and is
    // refused.
    matrix.SetOutputBitDepth(8);
    EXPECT_EQ(matrix.OutputBits(), 0u);
    EXPECT_EQ(log.with_text("Invalid bit depth specified!").size(), 1u);
}

TEST(ColorTransformMatrix, InputDepthsBeyond16AreRefusedAndDepth0IsIgnored)
{
    Captured_log log;
    OruColorTransformMatrix matrix(false, "camera");
    matrix.SetInputBitDepth(12);
    const auto table = matrix.OutputTable();
    // Depth 0 is dropped without a log line, which is why only 17 and 32 produce the two lines.
    // The depth, maximum and table pointer all stay those of 12 bits.
    matrix.SetInputBitDepth(0);
    matrix.SetInputBitDepth(17);
    matrix.SetInputBitDepth(32);
    EXPECT_EQ(matrix.InputBits(), 12u);
    EXPECT_EQ(matrix.MaximumValue(), 4095u);
    EXPECT_EQ(matrix.OutputTable(), table);
    const auto lines = log.with_text("Invalid bit depth specified!");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].function_name, "OruColorTransformMatrix::SetInputBitDepth");
}

TEST(ColorTransformMatrix, ALaterInputDepthKeepsOutputDepthAndShift)
{
    OruColorTransformMatrix matrix(false, "camera");
    matrix.SetInputBitDepth(14);
    matrix.SetOutputBitDepth(8);
    // Only the maximum and table follow the new input depth. The output bits and shift keep their
    // 14-bit values, so the shift stays 6 rather than 12 - 8 = 4.
    matrix.SetInputBitDepth(12);
    EXPECT_EQ(matrix.OutputBits(), 8u);
    EXPECT_EQ(matrix.Shift(), 6u);
    EXPECT_EQ(matrix.MaximumValue(), 4095u);
    ASSERT_NE(matrix.OutputTable(), nullptr);
    EXPECT_EQ(matrix.OutputTable()->size(), 4096u);
}

TEST(ColorTransformMatrix, ConcatenationOnAnEmptyMatrixTakesTheMatrixAsItIs)
{
    OruColorTransformMatrix matrix(false, "camera");
    // On an empty matrix the first concatenation copies the operand exactly, with no rounding
    // product, and clears IdentityFlag.
    EXPECT_TRUE(matrix.Concatenate(a));
    EXPECT_EQ(matrix.Coefficients(), a);
    EXPECT_FALSE(matrix.IdentityFlag());
}

TEST(ColorTransformMatrix, ALaterConcatenationStandsOnTheRight)
{
    OruColorTransformMatrix matrix(false, "camera");
    matrix.Concatenate(a);
    matrix.Concatenate(b);
    // Each new matrix multiplies on the right of the current one: a then b gives a x b, rounded
    // step by step.
    EXPECT_EQ(matrix.Coefficients(), colour_test::separate_product(a, b));
    EXPECT_NE(matrix.Coefficients(), colour_test::separate_product(b, a));
}

// rgb_to_xyz x xyz_to_rgb cancels to nearly the identity, where rounding each
// product on its own gives different last bits from fused multiply-adds.
TEST(ColorTransformMatrix, ProductsRoundEachProductAndSumAsFloats)
{
    const Matrix3 separate = colour_test::separate_product(oru::rgb_to_xyz, oru::xyz_to_rgb);
    ASSERT_NE(separate, colour_test::fused_product(oru::rgb_to_xyz, oru::xyz_to_rgb)) << "data must tell the two apart";
    EXPECT_EQ(oru::multiply(oru::rgb_to_xyz, oru::xyz_to_rgb), separate);

    OruColorTransformMatrix matrix(false, "camera");
    // Multiply does not take an empty matrix's operand as it is. It multiplies the zero
    // coefficients, so they stay zero and the flag stays set.
    matrix.Multiply(oru::rgb_to_xyz);
    EXPECT_EQ(matrix.Coefficients(), Matrix3{}) << "multiply does not test the empty flag";
    EXPECT_TRUE(matrix.IdentityFlag());
}

TEST(ColorTransformMatrix, XyzConversionOnAnEmptyMatrixIsNearlyTheIdentity)
{
    OruColorTransformMatrix matrix(false, "camera");
    // On an empty matrix, rgb_to_xyz is taken as it is and xyz_to_rgb is multiplied on its right.
    // Rounding leaves the result within 0.001 of the identity, not equal to it.
    matrix.ConcatenateXyzConversion();
    EXPECT_EQ(matrix.Coefficients(), colour_test::separate_product(oru::rgb_to_xyz, oru::xyz_to_rgb));
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(matrix.Coefficients()[k], oru::identity_matrix[k], 0.001) << k;
}

TEST(ColorTransformMatrix, XyzConversionStandsRightOfTheMatrix)
{
    OruColorTransformMatrix matrix(false, "camera");
    matrix.Concatenate(a);
    matrix.ConcatenateXyzConversion();
    // There are two rounded products, (a x rgb_to_xyz) x xyz_to_rgb, so the result is not a x (a
    // near-identity computed first).
    const Matrix3 expected = colour_test::separate_product(colour_test::separate_product(a, oru::rgb_to_xyz),
                                                           oru::xyz_to_rgb);
    EXPECT_EQ(matrix.Coefficients(), expected);
}

TEST(ColorTransformMatrix, MoveFromEmptiesTheSourceAndLeavesEachItsTable)
{
    OruColorTransformMatrix active(true, "camera");
    OruColorTransformMatrix pending(true, "camera");
    active.SetInputBitDepth(12);
    pending.SetInputBitDepth(12);
    pending.SetOutputBitDepth(8);
    pending.SetOutputTableFlag(true);
    pending.SetOutputFormat(2);
    pending.Concatenate(a);
    pending.SetCameraCorrectionMatrix(b);
    const auto active_table = active.OutputTable();
    const auto pending_table = pending.OutputTable();

    // MoveFrom carries over the coefficients, flag, output bits, shift (12 - 8 = 4), table flag
    // and output format. Each matrix keeps its own table, maximum and camera matrices.
    active.MoveFrom(pending);

    EXPECT_EQ(active.Coefficients(), a);
    EXPECT_FALSE(active.IdentityFlag());
    EXPECT_EQ(active.OutputBits(), 8u);
    EXPECT_EQ(active.Shift(), 4u);
    EXPECT_TRUE(active.OutputTableFlag());
    EXPECT_EQ(active.OutputFormat(), 2u);
    EXPECT_EQ(active.MaximumValue(), 4095u);
    EXPECT_EQ(active.OutputTable(), active_table);
    EXPECT_EQ(active.CameraCorrectionMatrix(), oru::identity_matrix);

    // The source is left empty again, but keeps its table, its output settings and its camera
    // correction b.
    EXPECT_EQ(pending.Coefficients(), Matrix3{});
    EXPECT_TRUE(pending.IdentityFlag());
    EXPECT_EQ(pending.OutputTable(), pending_table);
    EXPECT_EQ(pending.OutputBits(), 8u);
    EXPECT_EQ(pending.OutputFormat(), 2u);
    EXPECT_EQ(pending.CameraCorrectionMatrix(), b);
}

TEST(ColorTransformMatrix, SettingsHoldTheTableAliveAfterANewDepth)
{
    OruColorTransformMatrix matrix(false, "camera");
    matrix.SetInputBitDepth(8);
    matrix.SetOutputTableFlag(true);
    // The copied settings keep the 8-bit table, with 256 entries and maximum 255, after the matrix
    // moves to a 10-bit table.
    const oru::Color_transform_settings settings = matrix.TransformSettings();
    matrix.SetInputBitDepth(10);
    ASSERT_NE(settings.output_table, nullptr);
    EXPECT_EQ(settings.output_table->size(), 256u);
    EXPECT_EQ(settings.maximum_value, 255u);
    EXPECT_TRUE(settings.output_table_flag);
}

}  // namespace
