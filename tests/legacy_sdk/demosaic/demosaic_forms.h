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

// Each sample keeps the low 16 bits of an mt19937 draw, so the full 16-bit range appears, and one
// seed always yields the same image.
inline reference::Image random_image(int width, int height, int camera_phase, int origin_x, int origin_y, unsigned seed)
{
    reference::Image image{{}, width, height, camera_phase, origin_x, origin_y};
    std::mt19937 random(seed);
    for (int i = 0; i < width * height; ++i)
        image.samples.push_back(static_cast<std::uint16_t>(random()));
    return image;
}

// The sample pointer is passed apart from the image so a copy in another buffer, such as a guarded
// one, can be run with the image's geometry.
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
    // Output starts filled with 0xDEAD so any element the demosaic leaves unwritten shows up as a
    // mismatch.
    Form form{"interleaved", false, Samples(3 * image.samples.size(), 0xDEAD)};
    form.answer = demosaic::demosaic_interleaved(mosaic_of(image, image.samples.data()), form.colour.data());
    return form;
}

// Planes 32-byte aligned alike (as page-aligned planes are), or each one sample
// further off alignment than the one before.
enum class Plane_alignment { alike, apart };

inline Form planar_form(const reference::Image& image, const Kernel_road& road, Plane_alignment alignment)
{
    const std::size_t pixels = image.samples.size();
    // Plane stride is the pixel count rounded up to 16 samples plus 16 spare; for 20 pixels, 32 +
    // 16 = 48.
    const std::size_t stride = (pixels + 15) / 16 * 16 + 16;
    Samples storage(3 * stride + 16, 0xDEAD);
    // Moves the start forward by the samples needed to reach a 32-byte boundary, at most 15 for
    // 2-byte-aligned storage; the 16 extra samples in storage cover that shift.
    std::uint16_t* base = storage.data() + (32 - reinterpret_cast<std::uintptr_t>(storage.data()) % 32) % 32 / 2;
    std::uint16_t* planes[3];
    for (std::size_t k = 0; k < 3; ++k)
        planes[k] = base + k * stride + (alignment == Plane_alignment::apart ? k : 0);
    Form form{"planar " + road.name + (alignment == Plane_alignment::apart ? " apart" : " alike"), false, {}};
    form.answer = demosaic::demosaic_planar(mosaic_of(image, image.samples.data()),
                                            demosaic::Planes{{planes[0], planes[1], planes[2]}}, road.features);
    // Re-interleaves in plane order, so planes 0, 1, 2 line up with the blue, green, red elements
    // of the reference output.
    for (std::size_t i = 0; i < pixels; ++i)
        for (const std::uint16_t* plane : planes)
            form.colour.push_back(plane[i]);
    return form;
}

inline std::vector<Form> every_form(const reference::Image& image)
{
    // One interleaved form, then an alike and an apart planar form per kernel road: 1 + 2 × roads
    // forms in all.
    std::vector<Form> forms{interleaved_form(image)};
    for (const Kernel_road& road : kernel_roads())
        for (Plane_alignment alignment : {Plane_alignment::alike, Plane_alignment::apart})
            forms.push_back(planar_form(image, road, alignment));
    return forms;
}
