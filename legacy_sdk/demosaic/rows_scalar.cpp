// The interior rule, one pixel at a time, in column pairs so that no pixel
// decides its own site.
#include "legacy_sdk/demosaic/rows.h"
#include "legacy_sdk/demosaic/writers.h"

namespace demosaic {

namespace {

// NonGreen comes from the caller's pairing rather than a test on each pixel. Four 16-bit samples
// sum within 32 bits, and the shifts truncate; for example, 1 + 2 + 2 + 2 = 7 and 7 >> 2 = 1.
template <bool NonGreen, class Writer>
inline void site(const Row& row, const Writer& out, std::uint32_t c)
{
    const std::uint32_t sample = row.mid[c];
    if constexpr (NonGreen) {
        const std::uint32_t cross = row.up[c] + row.down[c] + row.mid[c - 1] + row.mid[c + 1];
        const std::uint32_t diagonal = row.up[c - 1] + row.up[c + 1] + row.down[c - 1] + row.down[c + 1];
        out.put(c, sample, cross >> 2, diagonal >> 2);
    } else {
        out.put(c, (row.mid[c - 1] + row.mid[c + 1]) >> 1, sample, (row.up[c] + row.down[c]) >> 1);
    }
}

template <bool FirstNonGreen, class Writer>
void pairs(const Row& row, const Writer& out, std::uint32_t c, std::uint32_t end)
{
    // Sites alternate, so they are taken two at a time. An odd count leaves one last pixel, which
    // has the same kind as the first member of a pair.
    for (; c + 1 < end; c += 2) {
        site<FirstNonGreen>(row, out, c);
        site<!FirstNonGreen>(row, out, c + 1);
    }
    if (c < end)
        site<FirstNonGreen>(row, out, c);
}

template <class Writer>
void row_scalar(const Row& row, const Writer& out, std::uint32_t first, std::uint32_t end)
{
    // Column first holds red or blue when its parity matches the row's; for example, first 1 with
    // parity 1 starts on a non-green site.
    if ((first & 1) == row.kind.non_green_parity)
        pairs<true>(row, out, first, end);
    else
        pairs<false>(row, out, first, end);
}

}  // namespace

Row_kind row_kind(int phase_of_first_pixel)
{
    // Phases 1 and 3 lie on red rows; phases 1 and 2 begin with red or blue.
    const bool red_row = phase_of_first_pixel == 1 || phase_of_first_pixel == 3;
    const bool starts_non_green = phase_of_first_pixel == 1 || phase_of_first_pixel == 2;
    // Parity 0 means the first pixel is red or blue, so the even columns hold that colour;
    // otherwise the odd columns do.
    return {red_row ? 2u : 0u, starts_non_green ? 0u : 1u};
}

void planar_row_scalar(const Row& row, const Planar_row& out, std::uint32_t first, std::uint32_t end)
{
    row_scalar(row, Planar_writer{out}, first, end);
}

void interleaved_row_scalar(const Row& row, std::uint16_t* out, std::uint32_t first, std::uint32_t end)
{
    row_scalar(row, Interleaved_writer{out, row.kind.own}, first, end);
}

}  // namespace demosaic
