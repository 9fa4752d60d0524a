// One stage of a colour pipeline: the input linearisation table, the colour
// transform matrix, the output non-linearisation table and what changed.
// Thread contract: none of its own; its ColorPipeline's lock guards it.
#pragma once

#include "legacy_sdk/colour/channel_table.h"
#include "legacy_sdk/colour/color_transform_matrix.h"

#include <memory>

namespace oru {

struct ColorPipelineStage {
    ColorPipelineStage(bool use_vector_kernels, const char* instance_name)
        : matrix(use_vector_kernels, instance_name)
    {
    }

    // The changed parts of pending go to active: the tables themselves (pending
    // is left without), the matrix by OruColorTransformMatrix::MoveFrom.
    static void MoveChanged(ColorPipelineStage& active, ColorPipelineStage& pending);

    std::shared_ptr<const Channel_table> input_table;  // none: no input linearisation
    OruColorTransformMatrix matrix;
    std::shared_ptr<const Channel_table> output_table;  // none: no output non-linearisation
    bool input_table_changed = false;
    bool matrix_changed = false;
    bool output_table_changed = false;
};

}  // namespace oru
