/*
 * Keeps the double-buffered colour settings behind mutex_. Most setters write only the pending
 * stage and raise its changed flags. The camera and white balance matrices and the input bit depth
 * go into both stages at once. MarkChangesPending arms CommitPending, which moves only the flagged
 * parts to active. ActiveStage copies the active tables and settings under the lock, so an image
 * keeps them when a later commit replaces them.
 */
#include "legacy_sdk/colour/color_pipeline.h"

#include "legacy_sdk/colour/output_table.h"

namespace oru {

namespace {

// Runs before the lock is taken, so the lock covers only the stores.
Matrix3 to_f32(const double matrix[9])
{
    Matrix3 values;
    for (int k = 0; k < 9; ++k)
        values[k] = static_cast<float>(matrix[k]);
    return values;
}

}  // namespace

ColorPipeline::ColorPipeline(bool use_vector_kernels, const char* instance_name)
    : pending_(use_vector_kernels, instance_name), active_(use_vector_kernels, instance_name)
{
}

void ColorPipeline::SetCameraCorrectionMatrix(const double matrix[9])
{
    const Matrix3 values = to_f32(matrix);
    // Both stages are written under one lock: active uses the values without a commit, and pending
    // holds the same values for the next commit.
    std::lock_guard lock(mutex_);
    pending_.matrix.SetCameraCorrectionMatrix(values);
    active_.matrix.SetCameraCorrectionMatrix(values);
}

void ColorPipeline::SetDefaultWhiteBalanceMatrix(const double matrix[9])
{
    const Matrix3 values = to_f32(matrix);
    std::lock_guard lock(mutex_);
    pending_.matrix.SetWhiteBalanceMatrix(values);
    active_.matrix.SetWhiteBalanceMatrix(values);
}

void ColorPipeline::ConcatenateColorTransform(const double* matrix)
{
    if (!matrix)
        return;
    const Matrix3 values = to_f32(matrix);
    std::lock_guard lock(mutex_);
    pending_.matrix.Concatenate(values);
    // Only the pending matrix changes; this flag makes the next commit move it.
    pending_.matrix_changed = true;
}

bool ColorPipeline::SetInputLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits)
{
    return ReplacePendingTable(&ColorPipelineStage::input_table, &ColorPipelineStage::input_table_changed,
                               copy_channel_table(table, channels, bits));
}

bool ColorPipeline::SetOutputNonLinearizationLut(const std::uint32_t* table, std::uint32_t channels,
                                                 std::int32_t bits)
{
    return ReplacePendingTable(&ColorPipelineStage::output_table, &ColorPipelineStage::output_table_changed,
                               copy_channel_table(table, channels, bits));
}

bool ColorPipeline::ReplacePendingTable(Table ColorPipelineStage::*table, bool ColorPipelineStage::*changed,
                                        Table copy)
{
    // The caller makes the copy outside the lock; a null copy means the input was refused or there
    // was no memory, and the stage stays as it was.
    if (!copy)
        return false;
    std::lock_guard lock(mutex_);
    pending_.*table = std::move(copy);
    pending_.*changed = true;
    return true;
}

void ColorPipeline::ClearColorTransform()
{
    std::lock_guard lock(mutex_);
    pending_.matrix.MarkEmpty();
    // The tables' changed flags stay as they are, so a commit moves these null tables only if an
    // earlier set had already raised a flag.
    pending_.input_table = nullptr;
    pending_.output_table = nullptr;
    pending_.matrix.SetOutputTableFlag(false);
    pending_.matrix.SetOutputFormat(0);
    pending_.matrix_changed = true;
}

void ColorPipeline::SetInputBitDepth(std::uint32_t bits)
{
    // Built outside the lock: a 16-bit table takes a while.
    auto table = build_srgb_table(bits);
    std::lock_guard lock(mutex_);
    // Active is updated only when the pending matrix's InstallInputBitDepth returns true, and both
    // stages share the one table.
    if (pending_.matrix.InstallInputBitDepth(bits, table))
        active_.matrix.InstallInputBitDepth(bits, table);
}

void ColorPipeline::SetXyzOutputConversion(bool on)
{
    std::lock_guard lock(mutex_);
    xyz_output_conversion_ = on;
}

bool ColorPipeline::XyzOutputConversion() const
{
    std::lock_guard lock(mutex_);
    return xyz_output_conversion_;
}

void ColorPipeline::MarkChangesPending()
{
    std::lock_guard lock(mutex_);
    changes_pending_ = true;
}

void ColorPipeline::CommitPending()
{
    std::lock_guard lock(mutex_);
    // Without a MarkChangesPending since the last commit, the changed flags in pending wait for a
    // later commit.
    if (!changes_pending_)
        return;
    ColorPipelineStage::MoveChanged(active_, pending_);
    changes_pending_ = false;
}

Active_color_stage ColorPipeline::ActiveStage() const
{
    std::lock_guard lock(mutex_);
    // Copies two shared pointers and the transform settings, so the caller can run the transform
    // outside the lock.
    return {active_.input_table, active_.matrix.TransformSettings(), active_.output_table};
}

}  // namespace oru
