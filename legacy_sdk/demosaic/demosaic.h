// Bilinear demosaic of a 16-bit Bayer mosaic into three samples per pixel:
// element 0 (blue), 1 (green) and 2 (red).
//
// At a red or blue site the site's own element is the sample, green the mean of
// the 4 cross neighbours and the other colour the mean of the 4 diagonal ones;
// at a green site green is the sample and each other colour the mean of the pair
// (left-right or up-down) whose sites hold it. Means are integer sums divided and
// truncated. At the image's edge a mean takes the neighbours inside the image.
#pragma once

#include "legacy_sdk/demosaic/cfa_phase.h"
#include "platform/cpu_features.h"

#include <cstdint>

namespace demosaic {

struct Mosaic {
    const std::uint16_t* samples = nullptr;  // width x height, row stride = width
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int camera_phase = 0;  // CFA phase of the sensor's first pixel, 1-4
    Origin origin;         // where the image lies on the sensor
};

// Three planes of width x height samples, one per element.
struct Planes {
    std::uint16_t* plane[3] = {};
};

// Scalar form: element k of pixel (row, column) at colour[3 x (row x width + column) + k].
// With a camera phase outside 1-4 every element is 0 and the answer false.
bool demosaic_interleaved(const Mosaic& mosaic, std::uint16_t* colour);

// Planar form, the AVX2 kernels when features allow: element k of pixel
// (row, column) at planes.plane[k][row x width + column]. The same values as the
// scalar form; the same answer for a phase outside 1-4.
bool demosaic_planar(const Mosaic& mosaic, const Planes& planes, const platform::Cpu_features& features);

}  // namespace demosaic
