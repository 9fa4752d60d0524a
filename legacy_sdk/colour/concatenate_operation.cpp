/*
 * Maps each numbered colour operation onto edits of the pending stage's matrix. Output operations
 * first append the XYZ conversion when asked, then set depth, format and table flag.
 * Camera-correction and white-balance operations concatenate the camera's own matrices. A
 * recognised operation marks the stage's matrix changed; any other leaves the stage untouched.
 */
#include "legacy_sdk/colour/concatenate_operation.h"

#include "oru_sdk.h"

namespace oru {

namespace {

enum Output_format : std::uint32_t { three_u16 = 0, three_u8 = 1, four_u8 = 2 };

void output_at_depth(OruColorTransformMatrix& matrix, bool xyz, std::uint32_t bits, bool srgb)
{
    if (xyz)
        matrix.ConcatenateXyzConversion();
    // A depth of 0 means output at the input depth with no shift; any other depth goes through
    // SetOutputBitDepth's range check.
    if (bits == 0)
        matrix.SetOutputAtInputDepth();
    else
        matrix.SetOutputBitDepth(bits);
    matrix.SetOutputFormat(three_u16);
    matrix.SetOutputTableFlag(srgb);
}

void output_8_bit(OruColorTransformMatrix& matrix, bool xyz, std::uint32_t format)
{
    if (xyz)
        matrix.ConcatenateXyzConversion();
    // 8-bit outputs always apply the sRGB table before the shift; a 12-bit input is shifted right
    // by 4.
    matrix.SetOutputBitDepth(8);
    matrix.SetOutputTableFlag(true);
    matrix.SetOutputFormat(format);
}

bool apply(ColorPipelineStage& pending, bool xyz, std::uint32_t operation, std::uint32_t bits)
{
    OruColorTransformMatrix& matrix = pending.matrix;
    switch (operation) {
    case ORU_COLOR_OUTPUT_SRGB_16:
    case ORU_COLOR_OUTPUT_LINEAR_16:
        output_at_depth(matrix, xyz, bits, operation == ORU_COLOR_OUTPUT_SRGB_16);
        break;
    case ORU_COLOR_OUTPUT_SRGB_8:
        output_8_bit(matrix, xyz, three_u8);
        break;
    case ORU_COLOR_OUTPUT_SRGB_8_PADDED:
        output_8_bit(matrix, xyz, four_u8);
        break;
    case ORU_COLOR_CAMERA_CORRECTION:
        matrix.Concatenate(matrix.CameraCorrectionMatrix());
        break;
    case ORU_COLOR_WHITE_BALANCE:
        matrix.Concatenate(matrix.WhiteBalanceMatrix());
        break;
    case ORU_COLOR_BALANCED_SRGB_16:
        // White balance comes first, so on an empty matrix the result is white balance x camera
        // correction, with any XYZ conversion appended after.
        matrix.Concatenate(matrix.WhiteBalanceMatrix());
        matrix.Concatenate(matrix.CameraCorrectionMatrix());
        output_at_depth(matrix, xyz, bits, true);
        break;
    default:
        return false;
    }
    // Only recognised operations reach this point; the default case returns before it.
    pending.matrix_changed = true;
    return true;
}

}  // namespace

bool ConcatenateColorTransformImpl(ColorPipeline& pipeline, std::uint32_t operation, std::uint32_t output_bit_depth)
{
    return pipeline.EditPending([&](ColorPipelineStage& pending, bool xyz) {
        return apply(pending, xyz, operation, output_bit_depth);
    });
}

}  // namespace oru
