// The settings of one colour transform step: the 3 x 3 matrix, bit depths,
// shift, sRGB output table, output format and road, plus the camera's own
// correction and white balance matrices to concatenate on request.
// Thread contract: none of its own; its ColorPipeline's lock guards it.
#pragma once

#include "legacy_sdk/colour/color_transform_settings.h"
#include "legacy_sdk/colour/matrix3.h"
#include "legacy_sdk/colour/output_table.h"
#include "unified_sdk_kernel/logger_record.h"

#include <cstdint>
#include <memory>

namespace oru {

class OruColorTransformMatrix {
public:
    OruColorTransformMatrix(bool use_vector_kernels, const char* instance_name);
    OruColorTransformMatrix(const OruColorTransformMatrix&) = delete;
    OruColorTransformMatrix& operator=(const OruColorTransformMatrix&) = delete;

    // Bits 0 does nothing; other depths outside 1..16 are refused with an
    // error line. Builds the sRGB table for the new depth and installs it.
    void SetInputBitDepth(std::uint32_t bits);
    // SetInputBitDepth with the table already built by build_srgb_table(bits)
    // (null when bits is refused). True when the depth was taken.
    bool InstallInputBitDepth(std::uint32_t bits, std::shared_ptr<const Output_table> table);
    // Bits 1 to the input depth set the output depth and the shift; others
    // are refused with an error line.
    void SetOutputBitDepth(std::uint32_t bits);
    // Output at the input depth: no shift.
    void SetOutputAtInputDepth();

    // An empty matrix takes the given one as it is; otherwise this x given.
    bool Concatenate(const Matrix3& matrix);
    // This := this x matrix, whether empty or not.
    void Multiply(const Matrix3& matrix);
    // Concatenates RGB-to-XYZ, then multiplies by XYZ-to-RGB.
    void ConcatenateXyzConversion();
    // Takes the source's matrix, depths and flags; the source is left empty.
    // Tables and camera matrices stay with their owners.
    void MoveFrom(OruColorTransformMatrix& source);
    // Marks the matrix empty, keeping its values: the next concatenation replaces them.
    void MarkEmpty() { identity_flag_ = true; }

    void SetOutputTableFlag(bool use) { output_table_flag_ = use; }
    void SetOutputFormat(std::uint32_t format) { output_format_ = format; }
    void SetCameraCorrectionMatrix(const Matrix3& matrix) { camera_correction_ = matrix; }
    void SetWhiteBalanceMatrix(const Matrix3& matrix) { white_balance_ = matrix; }

    const Matrix3& Coefficients() const { return matrix_; }
    bool IdentityFlag() const { return identity_flag_; }
    float InputScale() const { return input_scale_; }
    std::uint32_t MaximumValue() const { return maximum_value_; }
    std::uint32_t InputBits() const { return input_bits_; }
    std::uint32_t OutputBits() const { return output_bits_; }
    std::uint32_t Shift() const { return shift_; }
    bool OutputTableFlag() const { return output_table_flag_; }
    const std::shared_ptr<const Output_table>& OutputTable() const { return output_table_; }
    std::uint32_t OutputFormat() const { return output_format_; }
    bool UsesVectorKernels() const { return use_vector_kernels_; }
    const Matrix3& CameraCorrectionMatrix() const { return camera_correction_; }
    const Matrix3& WhiteBalanceMatrix() const { return white_balance_; }

    // What a transform reads, holding the output table alive.
    Color_transform_settings TransformSettings() const;

private:
    void LogInvalidBitDepth(const char* function) const;

    Matrix3 matrix_{};
    bool identity_flag_ = true;  // empty: the next concatenation replaces the values
    float input_scale_ = 0.0f;
    std::uint32_t maximum_value_ = 0;
    std::uint32_t input_bits_ = 0;
    std::uint32_t output_bits_ = 0;
    std::uint32_t shift_ = 0;
    bool output_table_flag_ = false;
    std::shared_ptr<const Output_table> output_table_;
    Matrix3 camera_correction_ = identity_matrix;
    Matrix3 white_balance_ = identity_matrix;
    std::uint32_t output_format_ = 0;
    bool use_vector_kernels_;
    kx::Logger_record logger_;
};

}  // namespace oru
