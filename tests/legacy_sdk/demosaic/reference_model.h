// The demosaic rule written out once more, pixel by pixel, from the colour of
// each sensor site: nothing here is shared with the library.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

enum Colour { blue = 0, green = 1, red = 2 };

struct Image {
    std::vector<std::uint16_t> samples;
    int width = 0;
    int height = 0;
    int camera_phase = 1;  // 1 RGGB, 2 BGGR, 3 GRBG, 4 GBRG from the sensor's first pixel
    int origin_x = 0;
    int origin_y = 0;
};

inline Colour colour_at(const Image& image, int row, int column)
{
    static constexpr Colour layouts[4][2][2] = {
        {{red, green}, {green, blue}},
        {{blue, green}, {green, red}},
        {{green, red}, {blue, green}},
        {{green, blue}, {red, green}},
    };
    return layouts[image.camera_phase - 1][(row + image.origin_y) % 2][(column + image.origin_x) % 2];
}

// The truncated mean of those neighbours at the offsets that lie inside the
// image and have the colour wanted; 0 when there is none.
inline std::uint16_t neighbour_mean(const Image& image, int row, int column, Colour wanted, bool diagonal)
{
    static constexpr int cross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    std::uint32_t sum = 0;
    std::uint32_t count = 0;
    for (const auto& offset : diagonal ? corners : cross) {
        const int y = row + offset[0];
        const int x = column + offset[1];
        if (y < 0 || y >= image.height || x < 0 || x >= image.width || colour_at(image, y, x) != wanted)
            continue;
        sum += image.samples[static_cast<std::size_t>(y * image.width + x)];
        ++count;
    }
    return static_cast<std::uint16_t>(count ? sum / count : 0);
}

// Elements blue, green, red of every pixel, interleaved.
inline std::vector<std::uint16_t> demosaic(const Image& image)
{
    std::vector<std::uint16_t> out;
    for (int row = 0; row < image.height; ++row)
        for (int column = 0; column < image.width; ++column) {
            const Colour own = colour_at(image, row, column);
            for (Colour element : {blue, green, red}) {
                if (element == own)
                    out.push_back(image.samples[static_cast<std::size_t>(row * image.width + column)]);
                else
                    out.push_back(neighbour_mean(image, row, column, element, own != green && element != green));
            }
        }
    return out;
}

}  // namespace reference
