/*
 * Fills the demosaic output for the first and last rows and columns, which the interior kernels do
 * not reach. Each edge pixel takes its colour from its own CFA phase and then takes the interior
 * rule's means, but only over the neighbours that lie inside the image. A small accumulator skips
 * the neighbours outside. Both output forms share one template, and each border pixel is written
 * once.
 */
#include "legacy_sdk/demosaic/border.h"

namespace demosaic {

namespace {

// The mean of those of a pixel's neighbours that lie inside the image.
class Edge_mean {
public:
    Edge_mean(const Mosaic& mosaic, std::int64_t row, std::int64_t column)
        : mosaic_(mosaic), row_(row), column_(column)
    {
    }

    Edge_mean& add(int dy, int dx)
    {
        // Signed 64-bit coordinates turn row 0 minus 1 into -1, which fails the bounds test
        // instead of wrapping to a huge unsigned row.
        const std::int64_t y = row_ + dy;
        const std::int64_t x = column_ + dx;
        if (y >= 0 && y < mosaic_.height && x >= 0 && x < mosaic_.width) {
            sum_ += mosaic_.samples[y * mosaic_.width + x];
            ++count_;
        }
        return *this;
    }

    // A mean with no neighbour inside the image is 0; for example, the cross neighbours of the
    // single pixel of a 1 x 1 image.
    std::uint32_t value() const { return count_ ? sum_ / count_ : 0; }

private:
    const Mosaic& mosaic_;
    std::int64_t row_;
    std::int64_t column_;
    std::uint32_t sum_ = 0;
    std::uint32_t count_ = 0;
};

template <class Output>
void edge_pixel(const Mosaic& mosaic, const Output& out, std::uint32_t row, std::uint32_t column)
{
    const Row_kind kind = row_kind(cfa_phase_at(mosaic.camera_phase, row, column, mosaic.origin));
    const std::uint32_t sample = mosaic.samples[std::size_t{row} * mosaic.width + column];
    const auto mean = [&] { return Edge_mean(mosaic, row, column); };
    // The kind comes from this pixel's own phase rather than the row's first pixel, so parity 0
    // means the pixel itself is red or blue.
    if (kind.non_green_parity == 0)
        out.row(row, kind.own)
            .put(column, sample, mean().add(-1, 0).add(1, 0).add(0, -1).add(0, 1).value(),
                 mean().add(-1, -1).add(-1, 1).add(1, -1).add(1, 1).value());
    else
        out.row(row, kind.own)
            .put(column, mean().add(0, -1).add(0, 1).value(), sample, mean().add(-1, 0).add(1, 0).value());
}

template <class Output>
void border(const Mosaic& mosaic, const Output& out)
{
    const std::uint32_t last_row = mosaic.height - 1;
    const std::uint32_t last_column = mosaic.width - 1;
    for (std::uint32_t c = 0; c < mosaic.width; ++c) {
        edge_pixel(mosaic, out, 0, c);
        // A one-row image has no separate last row, and skipping it keeps each pixel from being
        // written twice.
        if (last_row > 0)
            edge_pixel(mosaic, out, last_row, c);
    }
    for (std::uint32_t r = 1; r < last_row; ++r) {
        edge_pixel(mosaic, out, r, 0);
        if (last_column > 0)
            edge_pixel(mosaic, out, r, last_column);
    }
}

}  // namespace

void border_planar(const Mosaic& mosaic, const Planar_output& out)
{
    border(mosaic, out);
}

void border_interleaved(const Mosaic& mosaic, const Interleaved_output& out)
{
    border(mosaic, out);
}

}  // namespace demosaic
