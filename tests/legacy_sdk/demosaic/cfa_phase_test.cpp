/*
 * Checks that demosaic::cfa_phase_at gives each pixel the phase from a 2×2 pattern chosen by the
 * camera phase and indexed by the parity of row plus origin y and of column plus origin x. Camera
 * phases outside 1 to 4 must give 0 at every pixel.
 */
#include "legacy_sdk/demosaic/cfa_phase.h"

#include <gtest/gtest.h>

namespace {

using demosaic::cfa_phase_at;
using demosaic::Origin;

struct Phase_case {
    int camera_phase;
    int at[2][2];  // phase of image pixels (0,0), (0,1) / (1,0), (1,1) with origin (0, 0)
};

TEST(CfaPhase, PixelPhasesFollowTheCameraPhaseAndTheOriginsParity)
{
    // Each case's first index is the parity of row + oy; e.g. camera phase 1 with origin (1, 0) at
    // pixel (0, 0) reads at[0][1] = 3.
    const Phase_case cases[] = {
        {1, {{1, 3}, {4, 2}}}, {2, {{2, 4}, {3, 1}}}, {3, {{3, 1}, {2, 4}}}, {4, {{4, 2}, {1, 3}}}};
    for (const Phase_case& c : cases)
        for (std::uint32_t oy = 0; oy < 4; ++oy)
            for (std::uint32_t ox = 0; ox < 4; ++ox)
                for (std::uint32_t row = 0; row < 4; ++row)
                    for (std::uint32_t column = 0; column < 4; ++column)
                        ASSERT_EQ(cfa_phase_at(c.camera_phase, row, column, Origin{ox, oy}),
                                  c.at[(row + oy) % 2][(column + ox) % 2])
                            << "camera phase " << c.camera_phase << " origin " << ox << "," << oy << " pixel "
                            << row << "," << column;
}

TEST(CfaPhase, AnOddOriginTurnsPhase1Into3AndBothOddInto2)
{
    EXPECT_EQ(cfa_phase_at(1, 0, 0, Origin{1, 0}), 3);
    EXPECT_EQ(cfa_phase_at(1, 0, 0, Origin{1, 1}), 2);
}

TEST(CfaPhase, UnknownCameraPhasesGivePhase0Everywhere)
{
    // Covers 0, 5, a negative and a large value, on both sides of the valid 1 to 4.
    for (int phase : {0, 5, -1, 255})
        for (std::uint32_t row = 0; row < 2; ++row)
            for (std::uint32_t column = 0; column < 2; ++column)
                EXPECT_EQ(cfa_phase_at(phase, row, column, Origin{}), 0) << phase;
}

}  // namespace
