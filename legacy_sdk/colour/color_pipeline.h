// The double-buffered colour settings of a camera: the application edits the
// pending stage, a commit marks it, and the post-processing moves the changed
// parts into the active stage just before it uses them.
// Thread-safe: every operation takes the pipeline's lock; a colour image is
// processed with a copy of the active stage taken under it (ActiveStage).
#pragma once

#include "legacy_sdk/colour/channel_table.h"
#include "legacy_sdk/colour/color_pipeline_stage.h"
#include "legacy_sdk/colour/color_transform_settings.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace oru {

// What one colour image is processed with; it keeps its tables alive.
struct Active_color_stage {
    std::shared_ptr<const Channel_table> input_table;
    Color_transform_settings transform;
    std::shared_ptr<const Channel_table> output_table;
};

class ColorPipeline {
public:
    ColorPipeline(bool use_vector_kernels, const char* instance_name);
    ColorPipeline(const ColorPipeline&) = delete;
    ColorPipeline& operator=(const ColorPipeline&) = delete;

    // The camera's matrices (row-major), rounded to f32, into both stages.
    void SetCameraCorrectionMatrix(const double matrix[9]);
    void SetDefaultWhiteBalanceMatrix(const double matrix[9]);
    // Null does nothing; otherwise the values, rounded to f32, are
    // concatenated onto the pending matrix.
    void ConcatenateColorTransform(const double* matrix);
    // Replaces the pending table with a copy of channels x 2^bits values.
    // False, and nothing changes, for a null table, channels other than 3,
    // bits outside 1..16 or no memory for the copy.
    bool SetInputLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits);
    bool SetOutputNonLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits);
    // Empties the pending matrix and tables; a commit moves only the matrix.
    void ClearColorTransform();
    // The input bit depth of both stages' matrices, with a new sRGB table;
    // a transform under way keeps the table it started with.
    void SetInputBitDepth(std::uint32_t bits);
    void SetXyzOutputConversion(bool on);
    bool XyzOutputConversion() const;

    // The control's commit: the next CommitPending moves the changes.
    void MarkChangesPending();
    // Moves the changed parts to the active stage when changes are pending.
    void CommitPending();
    Active_color_stage ActiveStage() const;

    // Runs edit(pending stage, XYZ flag) under the lock, for edits made of several steps.
    template <typename Edit>
    auto EditPending(Edit&& edit)
    {
        std::lock_guard lock(mutex_);
        return edit(pending_, xyz_output_conversion_);
    }
    // Runs read(pending stage, active stage) under the lock.
    template <typename Read>
    auto Inspect(Read&& read) const
    {
        std::lock_guard lock(mutex_);
        return read(pending_, active_);
    }

private:
    using Table = std::shared_ptr<const Channel_table>;
    // Null copy: false, nothing changes.
    bool ReplacePendingTable(Table ColorPipelineStage::*table, bool ColorPipelineStage::*changed, Table copy);

    mutable std::mutex mutex_;  // guards both stages and both flags
    ColorPipelineStage pending_;
    ColorPipelineStage active_;
    bool changes_pending_ = true;  // so the first colour image takes what was set before it
    bool xyz_output_conversion_ = false;
};

}  // namespace oru
