/*
 * Drives both demosaic forms. It checks the size and the phase, hands each interior row to a row
 * kernel, and then lets the border code fill the edges. Interior rows read the rows above and
 * below them, so they exist only when both height and width are at least 3.
 */
#include "legacy_sdk/demosaic/demosaic.h"

#include "legacy_sdk/demosaic/border.h"
#include "legacy_sdk/demosaic/rows.h"

namespace demosaic {

namespace {

// This is called only for 1 <= y <= height - 2, so the rows above and below lie inside the
// samples. The kind comes from column 0's phase, which row_kind turns into the row's own colour
// and the parity of its red or blue columns.
Row interior_row(const Mosaic& mosaic, std::uint32_t y)
{
    const std::uint16_t* mid = mosaic.samples + std::size_t{y} * mosaic.width;
    return {mid - mosaic.width, mid, mid + mosaic.width,
            row_kind(cfa_phase_at(mosaic.camera_phase, y, 0, mosaic.origin))};
}

// The interior row by row, then the border; an unknown phase clears the output.
template <class Output, class Interior, class Border>
bool run(const Mosaic& mosaic, const Output& out, Interior interior, Border border)
{
    // An empty image writes nothing, but the answer still reports whether the phase was valid.
    if (mosaic.width == 0 || mosaic.height == 0)
        return valid_phase(mosaic.camera_phase);
    if (!valid_phase(mosaic.camera_phase)) {
        out.clear(std::size_t{mosaic.width} * mosaic.height);
        return false;
    }
    if (mosaic.width >= 3)
        for (std::uint32_t y = 1; y + 1 < mosaic.height; ++y)
            interior(interior_row(mosaic, y), y);
    border(mosaic, out);
    return true;
}

void planar_interior_scalar(const Row& row, const Planar_row& out, std::uint32_t width)
{
    planar_row_scalar(row, out, 1, width - 1);
}

}  // namespace

bool demosaic_interleaved(const Mosaic& mosaic, std::uint16_t* colour)
{
    const Interleaved_output out{colour, mosaic.width};
    return run(
        mosaic, out,
        [&](const Row& row, std::uint32_t y) {
            interleaved_row_scalar(row, out.row(y, row.kind.own).row, 1, mosaic.width - 1);
        },
        border_interleaved);
}

bool demosaic_planar(const Mosaic& mosaic, const Planes& planes, const platform::Cpu_features& features)
{
    const Planar_output out{{planes.plane[0], planes.plane[1], planes.plane[2]}, mosaic.width};
    // Chosen once per image.
    const auto interior_row_kernel = features.avx2 ? planar_row_avx2 : planar_interior_scalar;
    return run(
        mosaic, out,
        [&](const Row& row, std::uint32_t y) {
            interior_row_kernel(row, out.row(y, row.kind.own).row, mosaic.width);
        },
        border_planar);
}

}  // namespace demosaic
