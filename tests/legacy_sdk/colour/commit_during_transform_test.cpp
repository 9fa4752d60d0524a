// Commits and new bit depths while a transform runs on another thread: the
// transform keeps the settings and the table it started with.
#include "legacy_sdk/colour/color_pipeline.h"
#include "legacy_sdk/colour/color_transform_dispatch.h"
#include "legacy_sdk/colour/concatenate_operation.h"
#include "platform/cpu_features.h"
#include "tests/legacy_sdk/colour/reference_transform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using colour_test::Road;
using colour_test::Samples;

const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double swap[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};

// An image in both layouts, so either road can take it.
struct Image {
    explicit Image(std::uint32_t count) : pixels(count), colour(3 * count)
    {
        for (auto& plane : planes)
            plane.resize(count);
        for (std::uint32_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k)
                pixels[i][k] = planes[k][i] = static_cast<std::uint16_t>((i * (7 + k)) & 0x3FFF);
    }

    // Transforms with the settings and answers whether the output is the reference's.
    bool transform_matches(const oru::Color_transform_settings& settings)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i)  // the scalar road's input, overwritten in place
            for (int k = 0; k < 3; ++k)
                colour[3 * i + k] = pixels[i][k];
        const OruColorImage::Planes plane_pointers{planes[0].data(), planes[1].data(), planes[2].data(), pixels.size()};
        oru::ApplyColorTransformLut(settings, colour.data(), plane_pointers, static_cast<std::uint32_t>(pixels.size()));
        const auto road = settings.use_vector_kernels ? Road::vector : Road::scalar;
        const auto expected = colour_test::reference_output(settings, settings.output_table.get(), road, pixels);
        return std::memcmp(expected.data(), colour.data(), expected.size()) == 0;
    }

    std::vector<Samples> pixels;
    std::vector<std::uint16_t> planes[3];
    std::vector<std::uint16_t> colour;
};

class CommitDuringTransform : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override
    {
        const platform::Cpu_features& features = platform::cpu_features();
        if (GetParam() == Road::vector && !(features.avx2 && features.fma))
            GTEST_SKIP() << "no AVX2 and FMA here";
        pipeline.SetInputBitDepth(12);
        pipeline.ConcatenateColorTransform(identity);
        oru::ConcatenateColorTransformImpl(pipeline, 0, 0);
    }

    // The other settings: a new depth and table, the swap matrix, 8-bit output.
    void change_settings()
    {
        pipeline.SetInputBitDepth(14);
        pipeline.ConcatenateColorTransform(swap);
        oru::ConcatenateColorTransformImpl(pipeline, 2, 0);
        pipeline.MarkChangesPending();
        pipeline.CommitPending();
    }

    oru::ColorPipeline pipeline{GetParam() == Road::vector, "camera"};
};

TEST_P(CommitDuringTransform, TheRunningTransformKeepsItsSettingsAndTable)
{
    Image image(1u << 18);
    std::promise<void> started;
    bool matched = false;
    std::thread worker([&] {
        pipeline.CommitPending();
        const oru::Active_color_stage stage = pipeline.ActiveStage();
        started.set_value();
        matched = image.transform_matches(stage.transform);
    });
    started.get_future().wait();
    change_settings();  // frees the old table but for the worker's copy
    worker.join();

    EXPECT_TRUE(matched);
    const oru::Active_color_stage now = pipeline.ActiveStage();
    EXPECT_EQ(now.transform.output_format, 1u);
    ASSERT_NE(now.transform.output_table, nullptr);
    EXPECT_EQ(now.transform.output_table->size(), 16384u);
}

// The worker transforms for as long as the settings change under it.
TEST_P(CommitDuringTransform, EveryTransformMatchesTheStageItTook)
{
    constexpr int rounds = 100;
    std::atomic<bool> done{false};
    int transforms = 0, mismatches = 0;
    std::thread worker([&] {
        Image image(61);
        while (!done || transforms == 0) {
            pipeline.CommitPending();
            mismatches += image.transform_matches(pipeline.ActiveStage().transform) ? 0 : 1;
            ++transforms;
        }
    });
    for (int round = 0; round < rounds; ++round) {
        change_settings();
        pipeline.ClearColorTransform();
        pipeline.SetInputBitDepth(12);
        pipeline.ConcatenateColorTransform(identity);
        oru::ConcatenateColorTransformImpl(pipeline, 0, 0);
        pipeline.MarkChangesPending();
    }
    done = true;
    worker.join();
    EXPECT_GT(transforms, 0);
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, CommitDuringTransform, ::testing::Values(Road::vector, Road::scalar),
                         [](const auto& info) { return std::string(info.param == Road::vector ? "Vector" : "Scalar"); });

}  // namespace
