// Chooses the colour transform instance once per image and runs it.
#pragma once

#include "legacy_sdk/colour/color_transform_settings.h"
#include "oru_sdk.h"

#include <cstdint>

namespace oru {

// Transforms count pixels into the colour buffer, which holds three 16-bit
// samples per pixel; only the output's own bytes are written. The vector road
// (settings.use_vector_kernels) reads the three planes, which must then hold
// count samples each; the scalar road reads the colour buffer in place.
// The Lut form applies the output table; without a table it runs as Linear.
void ApplyColorTransformLut(const Color_transform_settings& settings, std::uint16_t* colour,
                            const OruColorImage::Planes& planes, std::uint32_t count);
void ApplyColorTransformLinear(const Color_transform_settings& settings, std::uint16_t* colour,
                               const OruColorImage::Planes& planes, std::uint32_t count);

}  // namespace oru
