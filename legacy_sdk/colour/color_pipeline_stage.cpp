/*
 * Moves each flagged part of pending into active and lowers its flag; unflagged parts of active
 * stay as they are.
 */
#include "legacy_sdk/colour/color_pipeline_stage.h"

#include <utility>

namespace oru {

void ColorPipelineStage::MoveChanged(ColorPipelineStage& active, ColorPipelineStage& pending)
{
    if (pending.input_table_changed) {
        // Pending keeps no reference to a table that active now holds.
        active.input_table = std::exchange(pending.input_table, nullptr);
        pending.input_table_changed = false;
    }
    if (pending.matrix_changed) {
        active.matrix.MoveFrom(pending.matrix);
        pending.matrix_changed = false;
    }
    if (pending.output_table_changed) {
        active.output_table = std::exchange(pending.output_table, nullptr);
        pending.output_table_changed = false;
    }
}

}  // namespace oru
