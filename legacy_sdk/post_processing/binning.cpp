/*
 * Bins an image in place. bin checks the factors and picks the scalar or AVX2 row kernels.
 * bin_rows walks each output row in stretches of up to 512 samples: add_row adds each of the
 * vertical input rows into a stack array of 32-bit sums, and store_row writes the clamped sums
 * back. The buffer past the binned image is then zeroed.
 */
#include "legacy_sdk/post_processing/binning.h"

#include "legacy_sdk/post_processing/binning_forms.h"

#include <algorithm>

namespace post_processing {

namespace {

// Output samples per pass over a stretch of rows; the sums stay on the stack.
constexpr std::uint32_t stretch = 512;

// Factor is the horizontal factor, or 0 for any.
template <std::uint32_t Factor>
void add_row_by(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, std::uint32_t factor,
                std::uint32_t max)
{
    // A compile-time factor of 1 to 4 gives the inner loop a fixed trip count; 0 takes the runtime
    // factor.
    const std::uint32_t f = Factor ? Factor : factor;
    for (std::uint32_t j = 0; j < count; ++j) {
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < f; ++k)
            sum += in[j * f + k];
        // A factor of 1 adds the sample as it is; otherwise the row's horizontal sum is clamped
        // first. For example, with max 4095 the pair 3000 + 2000 adds 4095.
        sums[j] += f == 1 ? sum : std::min(sum, max);
    }
}

struct Binning {
    std::uint16_t* pixels;
    Geometry image;
    std::uint32_t vertical;
    std::uint32_t horizontal;
    std::uint32_t max;
};

// Every stretch of output row i is summed in full before it is written, and an
// output sample never lies past an input sample not yet read, so the pass works in place.
void bin_rows(const Binning& b, Geometry binned, const Row_kernels& kernels)
{
    // 512 sums of 4 bytes: 2 KiB on the stack, whatever the image width.
    std::uint32_t sums[stretch];
    for (std::uint32_t i = 0; i < binned.height; ++i)
        for (std::uint32_t j0 = 0; j0 < binned.width; j0 += stretch) {
            // The last stretch is shorter: a binned width of 1300 runs as 512, 512 and 276.
            const std::uint32_t count = std::min(stretch, binned.width - j0);
            std::fill_n(sums, count, 0u);
            // Input row i x vertical + k from column j0 x horizontal; with vertical 2, output row
            // 3 reads input rows 6 and 7.
            for (std::uint32_t k = 0; k < b.vertical; ++k)
                kernels.add_row(b.pixels + std::size_t{i * b.vertical + k} * b.image.width + std::size_t{j0} * b.horizontal,
                                sums, count, b.horizontal, b.max);
            // Written at the binned width, so output rows pack tightly from the buffer's start.
            kernels.store_row(sums, b.pixels + std::size_t{i} * binned.width + j0, count, b.max);
        }
}

}  // namespace

void add_row_scalar(const std::uint16_t* in, std::uint32_t* sums, std::uint32_t count, std::uint32_t factor,
                    std::uint32_t max)
{
    switch (factor) {
    case 1: add_row_by<1>(in, sums, count, factor, max); break;
    case 2: add_row_by<2>(in, sums, count, factor, max); break;
    case 3: add_row_by<3>(in, sums, count, factor, max); break;
    case 4: add_row_by<4>(in, sums, count, factor, max); break;
    default: add_row_by<0>(in, sums, count, factor, max); break;
    }
}

void store_row_scalar(const std::uint32_t* sums, std::uint16_t* out, std::uint32_t count, std::uint32_t max)
{
    for (std::uint32_t j = 0; j < count; ++j)
        out[j] = static_cast<std::uint16_t>(std::min(sums[j], max));
}

std::optional<Geometry> bin(std::uint16_t* pixels, Geometry image, std::int32_t vertical, std::int32_t horizontal,
                            std::uint32_t bits_per_pixel, const platform::Cpu_features& features)
{
    // Factors below 1 become 1. The upper bound is checked on the signed inputs, and the clamped
    // values are checked against the image sides.
    const std::uint32_t a = static_cast<std::uint32_t>(std::max(vertical, 1));
    const std::uint32_t b = static_cast<std::uint32_t>(std::max(horizontal, 1));
    if (vertical > max_bin_factor || horizontal > max_bin_factor || a > image.height || b > image.width)
        return std::nullopt;
    if (a == 1 && b == 1)
        return image;
    // 12 bits give 4095; 16 or more give 65535 without shifting by 32.
    const std::uint32_t max = bits_per_pixel >= 16 ? 0xFFFF : (1u << bits_per_pixel) - 1;
    // Integer division drops remainder columns and rows: 1001 x 751 binned 2 x 2 gives 500 x 375.
    const Geometry binned{image.width / b, image.height / a};
    const Row_kernels kernels = features.avx2 ? Row_kernels{add_row_avx2, store_row_avx2}
                                              : Row_kernels{add_row_scalar, store_row_scalar};
    bin_rows(Binning{pixels, image, a, b, max}, binned, kernels);
    // Zeroes from the binned image's end to the old image's end, as bin promises.
    std::fill(pixels + binned.samples(), pixels + image.samples(), std::uint16_t{0});
    return binned;
}

}  // namespace post_processing
