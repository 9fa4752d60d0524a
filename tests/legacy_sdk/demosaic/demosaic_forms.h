// Random mosaics and every form of the demosaic run on one, each output
// brought to the interleaved layout for comparison.
#pragma once

#include "legacy_sdk/demosaic/demosaic.h"
#include "tests/legacy_sdk/demosaic/reference_model.h"
#include "tests/support/kernel_roads.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Samples = std::vector<std::uint16_t>;

inline reference::Image random_image(int width, int height, int camera_phase, int origin_x, int origin_y, unsigned seed)
{
    reference::Image image{{}, width, height, camera_phase, origin_x, origin_y};
    std::mt19937 random(seed);
    for (int i = 0; i < width * height; ++i)
        image.samples.push_back(static_cast<std::uint16_t>(random()));
    return image;
}

inline demosaic::Mosaic mosaic_of(const reference::Image& image, const std::uint16_t* samples)
{
    return {samples, static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height),
            image.camera_phase,
            demosaic::Origin{static_cast<std::uint32_t>(image.origin_x), static_cast<std::uint32_t>(image.origin_y)}};
}

// One form of the demosaic: its name and its output, interleaved for comparison.
struct Form {
    std::string name;
    bool answer = false;
    Samples colour;
};

inline Form interleaved_form(const reference::Image& image)
{
    Form form{"interleaved", false, Samples(3 * image.samples.size(), 0xDEAD)};
    form.answer = demosaic::demosaic_interleaved(mosaic_of(image, image.samples.data()), form.colour.data());
    return form;
}

inline Form planar_form(const reference::Image& image, const Kernel_road& road)
{
    const std::size_t pixels = image.samples.size();
    std::vector<Samples> planes(3, Samples(pixels, 0xDEAD));
    Form form{"planar " + road.name, false, {}};
    form.answer = demosaic::demosaic_planar(mosaic_of(image, image.samples.data()),
                                            demosaic::Planes{{planes[0].data(), planes[1].data(), planes[2].data()}},
                                            road.features);
    for (std::size_t i = 0; i < pixels; ++i)
        for (const Samples& plane : planes)
            form.colour.push_back(plane[i]);
    return form;
}

inline std::vector<Form> every_form(const reference::Image& image)
{
    std::vector<Form> forms{interleaved_form(image)};
    for (const Kernel_road& road : kernel_roads())
        forms.push_back(planar_form(image, road));
    return forms;
}
