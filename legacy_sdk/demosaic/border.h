// The first and last row and column, where some neighbours lie outside the image.
#pragma once

#include "legacy_sdk/demosaic/demosaic.h"
#include "legacy_sdk/demosaic/writers.h"

namespace demosaic {

// Each mean takes the neighbours inside the image: a sum over 3 is divided by 3,
// a pair with one member outside is that member.
void border_planar(const Mosaic& mosaic, const Planar_output& out);
void border_interleaved(const Mosaic& mosaic, const Interleaved_output& out);

}  // namespace demosaic
