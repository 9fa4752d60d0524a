// ColorPipeline: pending edits, what a commit moves, and the bit depth of both stages.
#include "legacy_sdk/colour/color_pipeline.h"
#include "tests/legacy_sdk/colour/f32_reference.h"
#include "tests/legacy_sdk/support/captured_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {


using oru::ColorPipeline;
using oru::ColorPipelineStage;
using oru::Matrix3;

// a and b are not symmetric and hold values no float holds exactly, so both float narrowing and
// the order of a product show in the results.
const double a[9] = {1.1, 2.3, -0.7, 0.3, 1.7, 0.9, -1.3, 0.6, 2.9};
const double b[9] = {0.25, -1.5, 3.0, 2.0, 0.5, -0.75, 1.25, 1.0, 0.125};

// Narrows each coefficient to float, the form the pipeline stores and reports.
Matrix3 f32(const double (&m)[9])
{
    Matrix3 values;
    for (int k = 0; k < 9; ++k)
        values[k] = static_cast<float>(m[k]);
    return values;
}

// Value i is i × step, so ramp(4, 5) gives 0, 5, 10, 15.
std::vector<std::uint32_t> ramp(std::size_t size, std::uint32_t step)
{
    std::vector<std::uint32_t> values(size);
    for (std::size_t i = 0; i < size; ++i)
        values[i] = static_cast<std::uint32_t>(i) * step;
    return values;
}

// Inspect passes the pending stage first and the active stage second; this returns the active
// coefficients.
Matrix3 active_matrix(const ColorPipeline& pipeline)
{
    return pipeline.Inspect([](const ColorPipelineStage&, const ColorPipelineStage& active) {
        return active.matrix.Coefficients();
    });
}

// The first commit moves the pending stage without MarkChangesPending.
TEST(ColorPipeline, TheFirstCommitMovesWhatWasSetBeforeIt)
{
    ColorPipeline pipeline(false, "camera");
    pipeline.ConcatenateColorTransform(a);
    pipeline.CommitPending();
    EXPECT_EQ(active_matrix(pipeline), f32(a));
}

// After the first commit, a commit moves nothing until MarkChangesPending is called. Until then
// the active coefficients stay all zero.
TEST(ColorPipeline, ACommitMovesNothingUntilTheControlMarksChanges)
{
    ColorPipeline pipeline(false, "camera");
    pipeline.CommitPending();
    pipeline.ConcatenateColorTransform(a);
    pipeline.CommitPending();
    EXPECT_EQ(active_matrix(pipeline), Matrix3{});
    pipeline.MarkChangesPending();
    pipeline.CommitPending();
    EXPECT_EQ(active_matrix(pipeline), f32(a));
}

// A null transform leaves the pending matrix marked unchanged and still flagged identity. Two
// transforms multiply a first and b second, in float and without fused steps.
TEST(ColorPipeline, ConcatenationsMultiplyOnThePendingMatrixAndNullDoesNothing)
{
    ColorPipeline pipeline(false, "camera");
    pipeline.ConcatenateColorTransform(nullptr);
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage&) {
        EXPECT_FALSE(pending.matrix_changed);
        EXPECT_TRUE(pending.matrix.IdentityFlag());
    });
    pipeline.ConcatenateColorTransform(a);
    pipeline.ConcatenateColorTransform(b);
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage&) {
        EXPECT_TRUE(pending.matrix_changed);
        EXPECT_EQ(pending.matrix.Coefficients(), colour_test::separate_product(f32(a), f32(b)));
    });
}

// These matrices are written into both stages at once, so no commit is needed for them to be
// active.
TEST(ColorPipeline, CameraMatricesGoToBothStagesWithoutMarkingAChange)
{
    ColorPipeline pipeline(false, "camera");
    pipeline.SetCameraCorrectionMatrix(a);
    pipeline.SetDefaultWhiteBalanceMatrix(b);
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage& active) {
        for (const ColorPipelineStage* stage : {&pending, &active}) {
            EXPECT_EQ(stage->matrix.CameraCorrectionMatrix(), f32(a));
            EXPECT_EQ(stage->matrix.WhiteBalanceMatrix(), f32(b));
        }
        EXPECT_FALSE(pending.matrix_changed);
    });
}

// A table gets 2^bits entries per channel: 10 bits give 1024 and 8 bits give 256. The output table
// takes only the first 3 × 256 values of the ramp. Zeroing values afterwards proves each table
// holds its own copy. After the commit, the pending tables are null and no table change stays
// marked.
TEST(ColorPipeline, TablesAreCopiedAndMovedWhole)
{
    ColorPipeline pipeline(false, "camera");
    std::vector<std::uint32_t> values = ramp(3 * 1024, 5);
    ASSERT_TRUE(pipeline.SetInputLinearizationLut(values.data(), 3, 10));
    ASSERT_TRUE(pipeline.SetOutputNonLinearizationLut(values.data(), 3, 8));
    values.assign(values.size(), 0);  // the pipeline holds its own copy
    pipeline.CommitPending();
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage& active) {
        EXPECT_EQ(pending.input_table, nullptr);
        EXPECT_EQ(pending.output_table, nullptr);
        ASSERT_NE(active.input_table, nullptr);
        EXPECT_EQ(active.input_table->channels, 3u);
        EXPECT_EQ(active.input_table->entries, 1024u);
        EXPECT_EQ(active.input_table->values, ramp(3 * 1024, 5));
        ASSERT_NE(active.output_table, nullptr);
        EXPECT_EQ(active.output_table->channels, 3u);
        EXPECT_EQ(active.output_table->entries, 256u);
        EXPECT_EQ(active.output_table->values, ramp(3 * 256, 5));
        EXPECT_FALSE(pending.input_table_changed || pending.output_table_changed);
    });
}

// Depth 1 is accepted and takes 3 × 2 values. The refused output tables leave no pending table
// behind and no change marked.
TEST(ColorPipeline, TablesWithoutValuesOrWithDepthsOutside1To16AreRefused)
{
    ColorPipeline pipeline(false, "camera");
    const std::vector<std::uint32_t> values = ramp(3 * 2, 1);
    EXPECT_FALSE(pipeline.SetInputLinearizationLut(nullptr, 3, 8));
    EXPECT_FALSE(pipeline.SetInputLinearizationLut(values.data(), 3, 0));
    EXPECT_FALSE(pipeline.SetInputLinearizationLut(values.data(), 3, -1));
    EXPECT_FALSE(pipeline.SetOutputNonLinearizationLut(values.data(), 3, 17));
    EXPECT_FALSE(pipeline.SetOutputNonLinearizationLut(values.data(), 3, 40));
    EXPECT_TRUE(pipeline.SetInputLinearizationLut(values.data(), 3, 1));
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage&) {
        EXPECT_EQ(pending.output_table, nullptr);
        EXPECT_FALSE(pending.output_table_changed);
    });
}

// Clearing sets the identity flag but keeps the coefficients of b. The commit that follows also
// resets the output format to 0 and the table flag to off. The input table active from the first
// commit stays in place.
TEST(ColorPipeline, ClearingMovesOnlyTheMatrixAndKeepsTheActiveTables)
{
    ColorPipeline pipeline(false, "camera");
    const std::vector<std::uint32_t> values = ramp(3 * 256, 1);
    pipeline.SetInputBitDepth(12);
    pipeline.SetInputLinearizationLut(values.data(), 3, 8);
    pipeline.ConcatenateColorTransform(a);
    pipeline.EditPending([](ColorPipelineStage& pending, bool) {
        pending.matrix.SetOutputTableFlag(true);
        pending.matrix.SetOutputFormat(1);
    });
    pipeline.CommitPending();

    pipeline.ConcatenateColorTransform(b);
    pipeline.ClearColorTransform();
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage&) {
        EXPECT_TRUE(pending.matrix.IdentityFlag());
        EXPECT_EQ(pending.matrix.Coefficients(), f32(b)) << "clearing keeps the values";
    });
    pipeline.MarkChangesPending();
    pipeline.CommitPending();
    pipeline.Inspect([](const ColorPipelineStage&, const ColorPipelineStage& active) {
        ASSERT_NE(active.input_table, nullptr);
        EXPECT_EQ(active.matrix.OutputFormat(), 0u);
        EXPECT_FALSE(active.matrix.OutputTableFlag());
        EXPECT_TRUE(active.matrix.IdentityFlag());
        EXPECT_EQ(active.matrix.Coefficients(), f32(b));
    });
}

// After a commit, the pending matrix goes back to identity with zero coefficients. It keeps the
// shift, the format and the table flag; the shift of 6 is 14 input bits less 8 output bits.
TEST(ColorPipeline, AfterAMoveThePendingStageKeepsDepthsFlagsAndFormat)
{
    ColorPipeline pipeline(false, "camera");
    pipeline.SetInputBitDepth(14);
    pipeline.EditPending([](ColorPipelineStage& pending, bool) {
        pending.matrix.SetOutputBitDepth(8);
        pending.matrix.SetOutputFormat(2);
        pending.matrix.SetOutputTableFlag(true);
        pending.matrix_changed = true;
    });
    pipeline.ConcatenateColorTransform(a);
    pipeline.CommitPending();
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage& active) {
        EXPECT_TRUE(pending.matrix.IdentityFlag());
        EXPECT_EQ(pending.matrix.Coefficients(), Matrix3{});
        EXPECT_EQ(pending.matrix.Shift(), 6u);
        EXPECT_EQ(pending.matrix.OutputFormat(), 2u);
        EXPECT_TRUE(pending.matrix.OutputTableFlag());
        EXPECT_EQ(active.matrix.Shift(), 6u);
        EXPECT_EQ(active.matrix.OutputFormat(), 2u);
    });
}

// Depths 0 and 20 are both refused and leave 14 bits on both stages, yet the test expects a single
// "Invalid bit depth" line. 14 bits give a maximum of 16383 and an output table of 16384 entries.
TEST(ColorPipeline, InputDepthReachesBothStagesAtOnceAndIsRefusedOnce)
{
    Captured_log log;
    ColorPipeline pipeline(true, "camera");
    pipeline.SetInputBitDepth(14);
    pipeline.SetInputBitDepth(0);
    pipeline.SetInputBitDepth(20);
    pipeline.Inspect([](const ColorPipelineStage& pending, const ColorPipelineStage& active) {
        for (const ColorPipelineStage* stage : {&pending, &active}) {
            EXPECT_EQ(stage->matrix.InputBits(), 14u);
            EXPECT_EQ(stage->matrix.MaximumValue(), 16383u);
            ASSERT_NE(stage->matrix.OutputTable(), nullptr);
            EXPECT_EQ(stage->matrix.OutputTable()->size(), 16384u);
        }
    });
    EXPECT_EQ(log.with_text("Invalid bit depth specified!").size(), 1u);
}

// The copy from ActiveStage keeps its own tables after a later commit replaces them. It holds a
// 256-entry input table and a 256-entry output table from 8 bits, while the pipeline moves on to
// 16 and 4096 entries from 4 and 12 bits.
TEST(ColorPipeline, TheActiveStageCopyKeepsItsTablesAfterTheyAreReplaced)
{
    ColorPipeline pipeline(false, "camera");
    const std::vector<std::uint32_t> values = ramp(3 * 256, 2);
    pipeline.SetInputBitDepth(8);
    pipeline.SetInputLinearizationLut(values.data(), 3, 8);
    pipeline.CommitPending();
    const oru::Active_color_stage stage = pipeline.ActiveStage();

    pipeline.SetInputBitDepth(12);
    ASSERT_TRUE(pipeline.SetInputLinearizationLut(values.data(), 3, 4));
    pipeline.MarkChangesPending();
    pipeline.CommitPending();

    ASSERT_NE(stage.input_table, nullptr);
    EXPECT_EQ(stage.input_table->entries, 256u);
    EXPECT_EQ(pipeline.ActiveStage().input_table->entries, 16u);
    ASSERT_NE(stage.transform.output_table, nullptr);
    EXPECT_EQ(stage.transform.output_table->size(), 256u);
    EXPECT_EQ(pipeline.ActiveStage().transform.output_table->size(), 4096u);
}

// A new pipeline starts with XYZ output conversion off.
TEST(ColorPipeline, XyzConversionFlagIsOffUntilSet)
{
    ColorPipeline pipeline(false, "camera");
    EXPECT_FALSE(pipeline.XyzOutputConversion());
    pipeline.SetXyzOutputConversion(true);
    EXPECT_TRUE(pipeline.XyzOutputConversion());
}

}  // namespace
