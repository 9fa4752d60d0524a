// The road is chosen from the processor's features: both AVX2 and FMA, with
// the registers saved by the operating system, or the scalar road.
#include "legacy_sdk/colour/color_pipeline.h"
#include "legacy_sdk/colour/color_transform_dispatch.h"
#include "legacy_sdk/colour/instruction_sets.h"
#include "tests/legacy_sdk/support/captured_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {



struct Features_case {
    const char* name;
    platform::Cpu_features features;
    bool vector;
    const char* avx2_line;
    const char* fma_line;
};

const Features_case features_cases[] = {
    {"Both", {true, true, true}, true, "This CPU does support AVX2!", "This CPU does support FMA!"},
    {"Avx2WithoutFma", {true, true, false}, false, "This CPU does support AVX2!", "This CPU does NOT support FMA!"},
    {"FmaWithoutAvx2", {true, false, true}, false, "This CPU does NOT support AVX2!", "This CPU does support FMA!"},
    {"Neither", {false, false, false}, false, "This CPU does NOT support AVX2!", "This CPU does NOT support FMA!"},
};

class InstructionSets : public ::testing::TestWithParam<Features_case> {};

TEST_P(InstructionSets, VectorKernelsNeedBothAndEachIsLoggedAvx2First)
{
    const Features_case& c = GetParam();
    Captured_log log;
    const kx::Logger_record logger("OruCameraControl", "camera");
    EXPECT_EQ(oru::DetectExtendedInstructionSets(logger, c.features), c.vector);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, c.avx2_line);
    EXPECT_EQ(lines[1].text, c.fma_line);
    EXPECT_EQ(lines[0].level, ORU_LOG_TRACE);
}

INSTANTIATE_TEST_SUITE_P(Features, InstructionSets, ::testing::ValuesIn(features_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstructionSetsHere, FollowThePlatformsFeatures)
{
    const kx::Logger_record logger("OruCameraControl", "camera");
    const platform::Cpu_features& features = platform::cpu_features();
    EXPECT_EQ(oru::DetectExtendedInstructionSets(logger), features.avx2 && features.fma);
}

// A processor with AVX2 but no FMA must run the scalar road, which works in
// place and reads no planes: with the vector road this would read null planes.
TEST(ForcedScalarRoad, WorksInPlaceWithoutPlanes)
{
    const kx::Logger_record logger("OruCameraControl", "camera");
    oru::ColorPipeline pipeline(oru::DetectExtendedInstructionSets(logger, {true, true, false}), "camera");
    const double swap[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    pipeline.SetInputBitDepth(12);
    pipeline.ConcatenateColorTransform(swap);
    pipeline.CommitPending();
    const oru::Active_color_stage stage = pipeline.ActiveStage();
    ASSERT_FALSE(stage.transform.use_vector_kernels);

    std::vector<std::uint16_t> colour{1, 2, 3, 4000, 5000, 100, 7, 8, 9};
    oru::ApplyColorTransformLinear(stage.transform, colour.data(), OruColorImage::Planes{}, 3);
    EXPECT_EQ(colour, (std::vector<std::uint16_t>{3, 2, 1, 100, 4095, 4000, 9, 8, 7}));
}

}  // namespace
