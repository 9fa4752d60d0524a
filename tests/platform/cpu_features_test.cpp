#include "platform/cpu_features.h"

#include <gtest/gtest.h>

namespace {

// The vector roads need both AVX2 and FMA; a processor claiming FMA without
// AVX2 state saving must not be reported as vector-capable.
TEST(CpuFeatures, AgreeWithTheCompilersOwnDetection)
{
    const platform::Cpu_features& features = platform::cpu_features();
    __builtin_cpu_init();
    EXPECT_EQ(features.ssse3, __builtin_cpu_supports("ssse3") != 0);
    // The compiler's check also requires OS support for the AVX registers.
    EXPECT_EQ(features.avx2, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(features.fma, __builtin_cpu_supports("fma") != 0);
}

TEST(CpuFeatures, AreDetectedOnce)
{
    EXPECT_EQ(&platform::cpu_features(), &platform::cpu_features());
}

}  // namespace
