/*
 * Holds one colour step's matrix and depth settings. SetInputBitDepth builds the sRGB table and
 * derives the clamp maximum, SetOutputBitDepth derives the right shift from the input depth,
 * concatenations build the matrix, and TransformSettings copies all of it out for a kernel. The
 * input depth must come first: until it is set it is zero, so every output depth is refused.
 */
#include "legacy_sdk/colour/color_transform_matrix.h"

#include <utility>

namespace oru {

OruColorTransformMatrix::OruColorTransformMatrix(bool use_vector_kernels, const char* instance_name)
    : use_vector_kernels_(use_vector_kernels), logger_("OruColorTransformMatrix", instance_name)
{
}

void OruColorTransformMatrix::SetInputBitDepth(std::uint32_t bits)
{
    InstallInputBitDepth(bits, build_srgb_table(bits));
}

bool OruColorTransformMatrix::InstallInputBitDepth(std::uint32_t bits, std::shared_ptr<const Output_table> table)
{
    // Zero is refused before the table check, so it logs nothing; a null table means a depth
    // outside 1..16 and is logged.
    if (bits == 0)
        return false;
    if (!table) {
        LogInvalidBitDepth("OruColorTransformMatrix::SetInputBitDepth");
        return false;
    }
    input_bits_ = bits;
    // Example: 12 bits gives maximum value 4095 and input scale 4096.
    maximum_value_ = (1u << bits) - 1;
    input_scale_ = static_cast<float>(1u << bits);
    output_table_ = std::move(table);
    return true;
}

void OruColorTransformMatrix::SetOutputBitDepth(std::uint32_t bits)
{
    // Example: input 12 and output 8 give shift 4; output 13 would be refused.
    if (bits == 0 || bits > input_bits_) {
        LogInvalidBitDepth("OruColorTransformMatrix::SetOutputBitDepth");
        return;
    }
    output_bits_ = bits;
    shift_ = input_bits_ - bits;
}

void OruColorTransformMatrix::SetOutputAtInputDepth()
{
    output_bits_ = input_bits_;
    shift_ = 0;
}

bool OruColorTransformMatrix::Concatenate(const Matrix3& matrix)
{
    // An empty matrix takes the given values outright, so stale values kept by MarkEmpty are
    // discarded rather than multiplied in.
    if (identity_flag_) {
        matrix_ = matrix;
        identity_flag_ = false;
    } else {
        Multiply(matrix);
    }
    return true;
}

void OruColorTransformMatrix::Multiply(const Matrix3& matrix) { matrix_ = multiply(matrix_, matrix); }

void OruColorTransformMatrix::ConcatenateXyzConversion()
{
    // On an empty matrix this leaves rgb_to_xyz x xyz_to_rgb; otherwise current x rgb_to_xyz x
    // xyz_to_rgb.
    Concatenate(rgb_to_xyz);
    Multiply(xyz_to_rgb);
}

void OruColorTransformMatrix::MoveFrom(OruColorTransformMatrix& source)
{
    identity_flag_ = source.identity_flag_;
    input_scale_ = source.input_scale_;
    maximum_value_ = source.maximum_value_;
    input_bits_ = source.input_bits_;
    output_bits_ = source.output_bits_;
    shift_ = source.shift_;
    output_table_flag_ = source.output_table_flag_;
    output_format_ = source.output_format_;
    use_vector_kernels_ = source.use_vector_kernels_;
    matrix_ = source.matrix_;
    // The source is reset to an empty, all-zero matrix.
    source.identity_flag_ = true;
    source.matrix_ = Matrix3{};
}

Color_transform_settings OruColorTransformMatrix::TransformSettings() const
{
    // The shared pointer is copied, so the table stays alive for a running transform even if a new
    // input depth replaces it.
    return {matrix_, maximum_value_, shift_, output_format_, output_table_flag_, use_vector_kernels_, output_table_};
}

void OruColorTransformMatrix::LogInvalidBitDepth(const char* function) const
{
    logger_.log(kx::log_error, "OruColorTransformMatrix", __LINE__, function, "Invalid bit depth specified!");
}

}  // namespace oru
