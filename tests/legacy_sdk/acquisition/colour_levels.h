// A simulated colour camera whose mosaic holds one level per colour, so that
// every demosaiced pixel of frame f is that level plus f; the checks of the
// colour buffer and the slots of the two colour pipelines.
#pragma once

#include <array>
#include <cstdint>

#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"

inline constexpr std::uint32_t full_road = 1;
inline constexpr std::uint32_t demosaic_only = 0;

inline kx_sim_legacy_camera_config colour_config(const char* serial, int phase)
{
    kx_sim_legacy_camera_config config = small_config(KX_SIM_LEGACY_USB, serial);
    config.cfa_phase = phase;
    config.pattern = KX_SIM_LEGACY_PATTERN_BAYER_LEVELS;
    return config;
}

// The levels of the blue, green and red sites in a frame.
inline std::array<std::uint16_t, 3> levels(const kx_sim_legacy_camera_config& config, std::uint32_t frame)
{
    std::array<std::uint16_t, 3> level{};
    for (int element = 0; element < 3; ++element)
        level[element] = static_cast<std::uint16_t>(config.bayer_levels[element] + static_cast<int>(frame));
    return level;
}

using Levels = std::array<std::uint32_t, 3>;

// The colour buffer's blue, green and red of a level pixel.
inline Levels widened(const std::array<std::uint16_t, 3>& level) { return {level[0], level[1], level[2]}; }

// Every pixel of the colour buffer holds the three values, as 16-bit samples or as bytes.
template <typename Sample>
testing::AssertionResult every_pixel_is(const OruColorImage* image, std::array<std::uint32_t, 3> value,
                                        std::uint32_t stride)
{
    if (image == nullptr || image->color_buffer == nullptr) return testing::AssertionFailure() << "no colour output";
    const auto* samples = reinterpret_cast<const Sample*>(image->color_buffer);
    for (std::uint32_t pixel = 0; pixel < image->width * image->height; ++pixel)
        for (std::uint32_t element = 0; element < 3; ++element)
            if (samples[pixel * stride + element] != value[element])
                return testing::AssertionFailure() << "pixel " << pixel << " element " << element << " is "
                                                   << +samples[pixel * stride + element] << ", not " << value[element];
    return testing::AssertionSuccess();
}

// The slots of one of a camera's two colour pipelines.
struct Pipeline_slots {
    using Operation = bool (OruCameraInternal::*)(std::uint32_t, std::uint32_t);
    using Table_setter = bool (OruCameraInternal::*)(const std::uint32_t*, std::uint32_t, std::int32_t);
    bool (OruCameraInternal::*clear)();
    Operation concatenate;
    Table_setter set_input_table;
    Table_setter set_output_table;
    bool (OruCameraInternal::*commit)();
};

inline const Pipeline_slots camera_pipeline{
    &OruCameraInternal::ClearColorTransform,
    static_cast<Pipeline_slots::Operation>(&OruCameraInternal::ConcatenateColorTransform),
    &OruCameraInternal::SetInputLinearizationLut, &OruCameraInternal::SetOutputNonLinearizationLut,
    &OruCameraInternal::CommitColorPipeline};

inline const Pipeline_slots scratch_pad_pipeline{
    &OruCameraInternal::ScratchPadClearColorTransform,
    static_cast<Pipeline_slots::Operation>(&OruCameraInternal::ScratchPadConcatenateColorTransform),
    &OruCameraInternal::ScratchPadSetInputLinearizationLut, &OruCameraInternal::ScratchPadSetOutputNonLinearizationLut,
    &OruCameraInternal::ScratchPadCommitColorPipeline};

// Through the camera's own correction matrix (the identity here), 16-bit output at the input depth.
inline void linear_identity(OruCameraInternal* camera, const Pipeline_slots& pipeline = camera_pipeline)
{
    EXPECT_TRUE((camera->*pipeline.clear)());
    EXPECT_TRUE((camera->*pipeline.concatenate)(8, 0));
    EXPECT_TRUE((camera->*pipeline.concatenate)(1, 0));
    EXPECT_TRUE((camera->*pipeline.commit)());
}
