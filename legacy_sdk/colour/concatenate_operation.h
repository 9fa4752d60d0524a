// The numbered colour operations an application asks of a camera control,
// applied to a pipeline's pending stage.
#pragma once

#include "legacy_sdk/colour/color_pipeline.h"

#include <cstdint>

namespace oru {

// Operations: OruColorOperation (oru_sdk.h). Those that set the output first
// concatenate the XYZ conversion when the camera outputs XYZ. False, and
// nothing changes, for any other operation. One step under the pipeline's lock.
bool ConcatenateColorTransformImpl(ColorPipeline& pipeline, std::uint32_t operation,
                                   std::uint32_t output_bit_depth);

}  // namespace oru
