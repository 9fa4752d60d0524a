#include "legacy_sdk/demosaic/cfa_phase.h"

namespace demosaic {

int cfa_phase_at(int camera_phase, std::uint32_t row, std::uint32_t column, Origin origin)
{
    if (!valid_phase(camera_phase))
        return 0;
    // [camera phase - 1][row parity][column parity] on the sensor.
    static constexpr int phases[4][2][2] = {
        {{1, 3}, {4, 2}}, {{2, 4}, {3, 1}}, {{3, 1}, {2, 4}}, {{4, 2}, {1, 3}}};
    return phases[camera_phase - 1][(row ^ origin.y) & 1][(column ^ origin.x) & 1];
}

}  // namespace demosaic
