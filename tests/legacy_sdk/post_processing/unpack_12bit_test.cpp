/*
 * Checks unpack_12bit, which turns each three-byte triple into two 12-bit samples. The first
 * sample takes the first byte as its high eight bits plus the middle byte's low nibble. The second
 * takes the third byte plus the middle byte's high nibble. packed_12bit_bytes sizes the input, and
 * an odd last sample, having no triple, is written as 0. Each kernel road is compared with the
 * packing written out again here.
 */
#include "legacy_sdk/post_processing/unpack_12bit.h"

#include "tests/support/guarded_buffer.h"
#include "tests/support/kernel_roads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using post_processing::packed_12bit_bytes;
using post_processing::unpack_12bit;

// The packing written out once more, sample pair by sample pair.
std::vector<std::uint16_t> expected_samples(const std::vector<std::uint8_t>& packed, std::size_t samples)
{
    // Starting at 0 leaves an odd last sample as 0.
    std::vector<std::uint16_t> out(samples, 0);
    for (std::size_t t = 0; t < samples / 2; ++t) {
        const std::uint8_t* b = &packed[3 * t];
        out[2 * t] = static_cast<std::uint16_t>(b[0] * 16 + b[1] % 16);
        out[2 * t + 1] = static_cast<std::uint16_t>(b[2] * 16 + b[1] / 16);
    }
    return out;
}

std::vector<std::uint8_t> random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(Unpack12Bit, ATripleGivesTwoSamplesWithTheMiddleByteSplitBetweenThem)
{
    for (const Kernel_road& road : kernel_roads()) {
        const std::uint8_t packed[] = {0xAB, 0xCD, 0xEF};
        std::uint16_t out[2] = {};
        unpack_12bit(packed, out, 2, road.features);
        // 0xAB x 16 + 0xD = 0xABD, and 0xEF x 16 + 0xC = 0xEFC.
        EXPECT_EQ(out[0], 0xABD) << road.name;
        EXPECT_EQ(out[1], 0xEFC) << road.name;
    }
}

TEST(Unpack12Bit, AnOddLastSampleHasNoTripleAndBecomesZero)
{
    // Five samples take six bytes: two triples for the first four samples, and none for the fifth.
    EXPECT_EQ(packed_12bit_bytes(5), 6u);
    for (const Kernel_road& road : kernel_roads()) {
        const std::uint8_t packed[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
        std::uint16_t out[5] = {1, 1, 1, 1, 1};
        unpack_12bit(packed, out, 5, road.features);
        EXPECT_EQ(out[2], 0x78A) << road.name;
        EXPECT_EQ(out[3], 0xBC9) << road.name;
        // The 1 put there beforehand must be overwritten with 0.
        EXPECT_EQ(out[4], 0) << road.name;
    }
}

// Input and output both end at a guard page: no length makes a road read or write past them.
TEST(Unpack12Bit, EveryLengthUpToAFewVectorStepsStaysInsideItsBuffers)
{
    for (const Kernel_road& road : kernel_roads()) {
        for (std::size_t samples = 0; samples <= 100; ++samples) {
            // The seed varies with the length so each length sees different bytes; length 0 gives
            // empty buffers.
            const std::vector<std::uint8_t> bytes = random_bytes(packed_12bit_bytes(samples), 7 + samples);
            Guarded_buffer<std::uint8_t> packed(bytes.size());
            std::copy(bytes.begin(), bytes.end(), packed.data());
            Guarded_buffer<std::uint16_t> out(samples);
            unpack_12bit(packed.data(), out.data(), samples, road.features);
            const std::vector<std::uint16_t> expected = expected_samples(bytes, samples);
            ASSERT_EQ(std::vector<std::uint16_t>(out.data(), out.data() + samples), expected)
                << road.name << " samples " << samples;
        }
    }
}

TEST(Unpack12Bit, ALargeImageMatchesThePackingOnEveryRoad)
{
    // 12290 samples is an even count, so every sample has a triple, for 18435 bytes.
    constexpr std::size_t samples = 4096 * 3 + 2;
    const std::vector<std::uint8_t> bytes = random_bytes(packed_12bit_bytes(samples), 99);
    for (const Kernel_road& road : kernel_roads()) {
        std::vector<std::uint16_t> out(samples);
        unpack_12bit(bytes.data(), out.data(), samples, road.features);
        EXPECT_EQ(out, expected_samples(bytes, samples)) << road.name;
    }
}

}  // namespace
