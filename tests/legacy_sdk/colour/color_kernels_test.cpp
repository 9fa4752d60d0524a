// Each road of the colour transform against its own bit-exact reference, for
// every pixel count from 0 to 40, every output format, with and without the
// output table; bytes beyond the output must keep what they held.
#include "legacy_sdk/colour/color_transform_dispatch.h"
#include "platform/cpu_features.h"
#include "tests/legacy_sdk/colour/reference_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using colour_test::Road;
using colour_test::Samples;

// A NaN coefficient checks what the roads write for a result that is no number.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// The colour buffer is filled with guard_word and runs guard_words words past the 3 × count input
// words. Any write past the output then shows up as a changed guard.
constexpr std::uint16_t guard_word = 0xA55A;
constexpr std::size_t guard_words = 32;

struct Kernel_case {
    const char* name;
    oru::Matrix3 m;
    std::uint32_t maximum_value;
    std::uint32_t shift;
    std::uint32_t table_entries;   // 0: maximum value + 1
    std::vector<Samples> palette;  // cycled over the pixels; empty: random samples
};

void PrintTo(const Kernel_case& c, std::ostream* out) { *out << c.name; }

// 0.7f x 10 and 0.33333334f x 6 are just off an integer, and only a product
// rounded on its own loses that. Under truncation, row 0 tells a fused last
// step and row 2 a fused middle step from separate ones (0 against 1); under
// rounding to nearest even, row 1 tells fused steps from separate (1 against 0).
const Kernel_case fma_sensitive{"FmaSensitive",
                                {-6.0f, 0.0f, 0.7f, -1.5f, 0.33333334f, 0.0f, -6.0f, 0.7f, 0.0f},
                                16383, 0, 0, {{10, 0, 1}, {0, 6, 1}, {0, 10, 1}, {10, 10, 1}}};

// Each case targets one edge: saturation, ties at .5, results beyond the integer range, an empty
// matrix, a depth of 0, shifts of 15, 16 and 40, a table shorter than the range, and a maximum
// above 16 bits.
const Kernel_case kernel_cases[] = {
    {"Identity14Bits", oru::identity_matrix, 16383, 0, 0, {}},
    {"SwapOfElements0And2", {0, 0, 1, 0, 1, 0, 1, 0, 0}, 65535, 0, 0, {}},
    {"MixedSignsSaturateAtShift6", {1.37f, -0.41f, 0.05f, -0.2f, 1.25f, -0.05f, 0.01f, -0.33f, 1.32f}, 65535, 6, 0, {}},
    {"HalvesTieAt12Bits", {0.5f, 0, 0.25f, 0, 0.5f, 0, 0.75f, 0, 0.5f}, 4095, 4, 0, {}},
    {"BeyondTheIntegerRange", {1e6f, 0, 0, -1e6f, 0, 0, nan, 0, 0}, 16383, 0, 0, {{0, 0, 0}, {1, 2, 3}, {0, 0, 65535}}},
    fma_sensitive,
    {"EmptyMatrixIsBlack", {}, 16383, 0, 0, {}},
    {"DepthNeverSet", {0.9f, 0.1f, 0, 0, 1, 0, 0, 0.2f, 0.8f}, 0, 0, 0, {}},
    {"Shift15", oru::identity_matrix, 65535, 15, 0, {}},
    {"Shift16", oru::identity_matrix, 65535, 16, 0, {}},
    {"Shift40", oru::identity_matrix, 65535, 40, 0, {}},
    {"TableShorterThanTheRange", oru::identity_matrix, 65535, 0, 256, {}},
    {"MaximumBeyond16Bits", {1.5f, 0, 0, 0, 2.5f, 0, 0, 0, 4.0f}, 1u << 20, 0, 65536, {}},
};

// The seed count + 1 gives each pixel count its own repeatable samples, and random() >> 16 keeps
// the top 16 bits of the 32-bit output. A palette is cycled instead: with count 6 and four
// entries, the pixels are entries 0, 1, 2, 3, 0, 1.
std::vector<Samples> pixels_for(const Kernel_case& c, std::uint32_t count)
{
    std::vector<Samples> pixels(count);
    std::mt19937 random(count + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!c.palette.empty())
            pixels[i] = c.palette[i % c.palette.size()];
        else
            for (auto& sample : pixels[i])
                sample = static_cast<std::uint16_t>(random() >> 16);
    }
    return pixels;
}

// Sizes the table as table_entries, or else maximum_value + 1; for 16383 that is 16384 entries.
// The fixed seed gives the same 16-bit entries on every run.
std::shared_ptr<const oru::Output_table> table_for(const Kernel_case& c)
{
    auto table = std::make_shared<oru::Output_table>(c.table_entries ? c.table_entries : c.maximum_value + 1);
    std::mt19937 random(7);
    for (auto& entry : *table)
        entry = random() & 0xFFFF;
    return table;
}

// Format 1 gives 3 bytes a pixel and format 2 gives 4. Any other format, 0 or 7 here, gives 6
// bytes: three 16-bit samples. So 5 pixels in format 2 give 20 bytes.
std::uint32_t output_bytes(std::uint32_t output_format, std::uint32_t count)
{
    return (output_format == 1 ? 3 : output_format == 2 ? 4 : 6) * count;
}

// One call of a dispatcher on fresh buffers: what the buffer held before and after.
struct Transform_run {
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

// Copies the words in host byte order, the same order the transform writes.
std::vector<std::uint8_t> bytes_of(const std::vector<std::uint16_t>& words)
{
    std::vector<std::uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The vector road reads samples from the three planes, while the scalar road reads them
// interleaved from colour. The output goes into colour on both roads. The table flag picks the
// dispatcher: ApplyColorTransformLut when set, else ApplyColorTransformLinear.
Transform_run run_transform(const oru::Color_transform_settings& settings, const std::vector<Samples>& pixels)
{
    const std::size_t count = pixels.size();
    std::vector<std::uint16_t> colour(3 * count + guard_words, guard_word);
    std::vector<std::uint16_t> planes[3];
    for (int k = 0; k < 3; ++k) {
        planes[k].resize(count);  // exactly count samples: a read beyond is caught by the sanitizer
        for (std::size_t i = 0; i < count; ++i)
            (settings.use_vector_kernels ? planes[k][i] : colour[3 * i + k]) = pixels[i][k];
    }
    // before is taken after the inputs are placed, so input samples the output does not cover
    // count as bytes that must be kept.
    Transform_run run{bytes_of(colour), {}};
    const OruColorImage::Planes plane_pointers{planes[0].data(), planes[1].data(), planes[2].data(), count};
    const auto apply = settings.output_table_flag ? oru::ApplyColorTransformLut : oru::ApplyColorTransformLinear;
    apply(settings, colour.data(), plane_pointers, static_cast<std::uint32_t>(count));
    run.after = bytes_of(colour);
    return run;
}

// The scalar road is always available; the vector road needs both AVX2 and FMA.
bool road_available(Road road)
{
    const platform::Cpu_features& features = platform::cpu_features();
    return road == Road::scalar || (features.avx2 && features.fma);
}

class ColorKernels : public ::testing::TestWithParam<std::tuple<Road, Kernel_case>> {};

TEST_P(ColorKernels, MatchTheirReferenceForEveryCountFormatAndTableUse)
{
    const auto& [road, c] = GetParam();
    if (!road_available(road))
        GTEST_SKIP() << "no AVX2 and FMA here";
    const auto table = table_for(c);
    for (std::uint32_t output_format : {0u, 1u, 2u, 7u}) {
        for (bool with_table : {false, true}) {
            for (std::uint32_t count = 0; count <= 40; ++count) {
                const oru::Color_transform_settings settings{c.m,          c.maximum_value, c.shift,
                                                             output_format, with_table,      road == Road::vector,
                                                             table};
                const std::vector<Samples> pixels = pixels_for(c, count);
                const Transform_run run = run_transform(settings, pixels);
                // The expected buffer is the buffer before the call with the reference output laid
                // over its start. Every byte past the output, guards and leftover input samples
                // alike, must come out unchanged.
                std::vector<std::uint8_t> expected = run.before;
                const std::vector<std::uint8_t> output =
                    colour_test::reference_output(settings, with_table ? table.get() : nullptr, road, pixels);
                ASSERT_EQ(output.size(), output_bytes(output_format, count));
                std::copy(output.begin(), output.end(), expected.begin());
                ASSERT_EQ(run.after, expected) << "format " << output_format << (with_table ? ", table" : "")
                                               << ", count " << count;
            }
        }
    }
}

// Names a case by road and case, for example "VectorIdentity14Bits".
std::string case_name(const ::testing::TestParamInfo<ColorKernels::ParamType>& info)
{
    return std::string(std::get<0>(info.param) == Road::vector ? "Vector" : "Scalar") + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Roads, ColorKernels,
                         ::testing::Combine(::testing::Values(Road::vector, Road::scalar),
                                            ::testing::ValuesIn(kernel_cases)),
                         case_name);

// The references themselves must tell the roads' arithmetic apart on this data.
TEST(ColorKernelReference, FmaSensitiveDataSeparatesFusedFromSeparateSteps)
{
    // Uses 16383 as the clamp limit, the same as the case's maximum_value. For each row, one
    // expected result is given for separate steps and one for fused steps.
    const oru::Matrix3& m = fma_sensitive.m;
    using colour_test::reference_clamp;
    using colour_test::reference_row;
    struct Sensitive {
        int row;
        Samples samples;
        bool nearest;
        std::uint32_t separate, fused;
    };
    // Rows 0 and 2 are checked under truncation and row 1 under rounding to nearest.
    for (const Sensitive& c : {Sensitive{0, {10, 0, 1}, false, 1, 0}, Sensitive{2, {0, 10, 1}, false, 1, 0},
                               Sensitive{1, {0, 6, 1}, true, 0, 1}}) {
        EXPECT_EQ(reference_clamp(reference_row(m, c.row, c.samples, false), c.nearest, 16383), c.separate) << c.row;
        EXPECT_EQ(reference_clamp(reference_row(m, c.row, c.samples, true), c.nearest, 16383), c.fused) << c.row;
    }
}

// The table flag is set but the table is null; the output must match the reference run with no
// table. Format 1 with 19 pixels compares the first 57 bytes.
TEST(ColorKernelDispatch, TheTableFormWithoutATableRunsLinear)
{
    for (Road road : {Road::scalar, Road::vector}) {
        if (!road_available(road))
            continue;
        oru::Color_transform_settings settings{oru::identity_matrix, 4095, 4, 1, true, road == Road::vector, nullptr};
        const std::vector<Samples> pixels = pixels_for(kernel_cases[0], 19);
        const Transform_run run = run_transform(settings, pixels);
        const std::vector<std::uint8_t> output = colour_test::reference_output(settings, nullptr, road, pixels);
        EXPECT_TRUE(std::equal(output.begin(), output.end(), run.after.begin()));
    }
}

// An sRGB table for 14 input bits with shift 6 and format 1: 9 pixels at 16383 give 27 output
// bytes, and each must be 255.
TEST(ColorKernelDispatch, TheTopSampleAtTheMaximumGivesTheTopEntryAndFullByte)
{
    const auto table = oru::build_srgb_table(14);
    for (Road road : {Road::scalar, Road::vector}) {
        if (!road_available(road))
            continue;
        oru::Color_transform_settings settings{oru::identity_matrix, 16383, 6, 1, true, road == Road::vector, table};
        const Transform_run run = run_transform(settings, std::vector<Samples>(9, Samples{16383, 16383, 16383}));
        for (int k = 0; k < 27; ++k)
            EXPECT_EQ(run.after[k], 255) << k;  // entry 16382 >> 6
    }
}

}  // namespace
