// Which sensor lines one image covers. The camera bins lines itself (V_BIN)
// and leaves columns, the horizontal region of interest and horizontal binning
// to the host: every image line is a whole sensor line.
//
// With 1 or 2 taps, and on Ethernet with any taps, the image is the region's
// lines, binned from its origin down. With 4 taps on Camera Link and USB the
// sensor is read from its top and bottom edges towards its middle, both
// halves in step: the camera skips the lines before the region or its mirror
// image about the middle, whichever comes first, and reads as many lines as
// the region holds, never past the middle. So the image is the region and its
// mirror (the band about the middle when they meet), its top half binned
// downwards and its bottom half upwards, and always an even number of lines.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sim::legacy {

struct Readout {
    std::uint32_t top = 0;     // first sensor line of the region or of the top half's lines
    std::uint32_t bottom = 0;  // one past the bottom half's last sensor line (4 taps)
    std::uint32_t span = 0;    // sensor lines read
    std::uint32_t lines = 0;   // image lines
    std::uint32_t bin = 1;
    bool from_both_edges = false;

    // First sensor line of image line i; the line sums bin lines from there,
    // going down (step +1) or, in a 4-tap bottom half, up (step -1).
    std::int64_t first_sensor_line(std::uint32_t i) const {
        if (!from_both_edges || i < lines / 2) return static_cast<std::int64_t>(top) + std::int64_t{i} * bin;
        return static_cast<std::int64_t>(bottom) - 1 - std::int64_t{lines - 1 - i} * bin;
    }
    int step(std::uint32_t i) const { return from_both_edges && i >= lines / 2 ? -1 : 1; }
};

// from_both_edges: a 4-tap sensor on Camera Link or USB.
inline Readout readout(std::uint32_t sensor_height, std::uint32_t origin, std::uint32_t pixels, std::uint32_t bin,
                       bool from_both_edges) {
    Readout r;
    r.bin = std::max<std::uint32_t>(bin, 1);
    if (!from_both_edges) {
        r.top = origin;
        r.span = pixels;
        r.lines = pixels / r.bin;
        return r;
    }
    r.from_both_edges = true;
    const std::int64_t middle = sensor_height / 2;
    const std::int64_t end = std::int64_t{origin} + pixels;
    // Lines skipped from each edge, then lines read in each half.
    const std::int64_t skipped =
        pixels >= sensor_height ? 0 : std::clamp<std::int64_t>(std::min<std::int64_t>(origin, 2 * middle - end), 0, middle);
    const std::int64_t half = std::min<std::int64_t>(pixels, middle - skipped);
    r.top = static_cast<std::uint32_t>(skipped);
    r.bottom = static_cast<std::uint32_t>(2 * middle - skipped);
    r.span = static_cast<std::uint32_t>(2 * half);
    r.lines = 2 * static_cast<std::uint32_t>(half / r.bin);
    return r;
}

}  // namespace sim::legacy
