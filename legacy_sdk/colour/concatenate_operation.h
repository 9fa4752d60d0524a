// The numbered colour operations an application asks of a camera control,
// applied to a pipeline's pending stage.
#pragma once

#include "legacy_sdk/colour/color_pipeline.h"

#include <cstdint>

namespace oru {

// Operations: 0 sRGB output of three u16 at output_bit_depth (0: the input
// depth), 1 the same without the sRGB curve, 2 sRGB as three u8, 3 as four
// u8, 8 concatenate the camera correction matrix, 9 the white balance matrix,
// 10 white balance, correction, then operation 0. Operations 0-3 and 10 first
// concatenate the XYZ conversion when the camera outputs XYZ. False, and
// nothing changes, for any other operation. One step under the pipeline's lock.
bool ConcatenateColorTransformImpl(ColorPipeline& pipeline, std::uint32_t operation,
                                   std::uint32_t output_bit_depth);

}  // namespace oru
