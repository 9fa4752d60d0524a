#include "legacy_sdk/post_processing/binning.h"

#include <algorithm>

namespace post_processing {

namespace {

// Output samples per pass over a stretch of rows; the sums stay on the stack.
constexpr std::uint32_t stretch = 512;

struct Binning {
    std::uint16_t* pixels;
    Geometry image;
    std::uint32_t vertical;
    std::uint32_t horizontal;
    std::uint32_t max;
};

// sums[j] += the horizontal sum at output column j of one input row, clamped
// when it sums more than one sample. Horizontal is the factor, or 0 for any.
template <std::uint32_t Horizontal>
void add_row(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, std::uint32_t horizontal,
             std::uint32_t max)
{
    const std::uint32_t factor = Horizontal ? Horizontal : horizontal;
    for (std::uint32_t j = 0; j < count; ++j) {
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < factor; ++k)
            sum += in[j * factor + k];
        sums[j] += Horizontal == 1 ? sum : std::min(sum, max);
    }
}

// Every stretch of output row i is summed in full before it is written, and an
// output sample never lies past an input sample not yet read, so the pass works in place.
template <std::uint32_t Horizontal>
void bin_rows(const Binning& b, Geometry binned)
{
    std::uint32_t sums[stretch];
    for (std::uint32_t i = 0; i < binned.height; ++i) {
        for (std::uint32_t j0 = 0; j0 < binned.width; j0 += stretch) {
            const std::uint32_t count = std::min(stretch, binned.width - j0);
            std::fill_n(sums, count, 0u);
            for (std::uint32_t k = 0; k < b.vertical; ++k) {
                const std::uint16_t* in =
                    b.pixels + std::size_t{i * b.vertical + k} * b.image.width + std::size_t{j0} * b.horizontal;
                add_row<Horizontal>(in, sums, count, b.horizontal, b.max);
            }
            std::uint16_t* out = b.pixels + std::size_t{i} * binned.width + j0;
            for (std::uint32_t j = 0; j < count; ++j)
                out[j] = static_cast<std::uint16_t>(std::min(sums[j], b.max));
        }
    }
}

// Instances for the common horizontal factors; 0 stands for any other.
void bin_rows_by_factor(const Binning& b, Geometry binned)
{
    switch (b.horizontal) {
    case 1: bin_rows<1>(b, binned); break;
    case 2: bin_rows<2>(b, binned); break;
    case 3: bin_rows<3>(b, binned); break;
    case 4: bin_rows<4>(b, binned); break;
    default: bin_rows<0>(b, binned); break;
    }
}

}  // namespace

std::optional<Geometry> bin(std::uint16_t* pixels, Geometry image, std::int32_t vertical,
                            std::int32_t horizontal, std::uint32_t bits_per_pixel)
{
    const std::uint32_t a = static_cast<std::uint32_t>(std::max(vertical, 1));
    const std::uint32_t b = static_cast<std::uint32_t>(std::max(horizontal, 1));
    if (vertical > max_bin_factor || horizontal > max_bin_factor || a > image.height || b > image.width)
        return std::nullopt;
    if (a == 1 && b == 1)
        return image;
    const std::uint32_t max = bits_per_pixel >= 16 ? 0xFFFF : (1u << bits_per_pixel) - 1;
    const Geometry binned{image.width / b, image.height / a};
    bin_rows_by_factor(Binning{pixels, image, a, b, max}, binned);
    std::fill(pixels + binned.samples(), pixels + image.samples(), std::uint16_t{0});
    return binned;
}

}  // namespace post_processing
