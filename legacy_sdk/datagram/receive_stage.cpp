/*
 * Fills buffer with one datagram stage, asking the camera each time only for the bytes still
 * missing, until all count arrive, the time budget runs out, or the camera reports more than it
 * was asked for.
 */
#include "datagram/datagram.h"

#include "oru_camera_interface.h"

namespace oru {

Stage_result receive_stage(ICameraInterface& camera, TimeSource& time, std::uint8_t* buffer, std::uint32_t count,
                           std::uint32_t began)
{
    Stage_result result;
    while (result.received < count) {
        std::uint32_t missing = count - result.received;
        std::uint32_t got = camera.RecvData(missing, buffer + result.received, datagram_read_timeout_ms);
        if (got > missing) {
            result.overrun = true;
            return result;
        }
        result.received += got;
        // The elapsed time is an unsigned difference, so it stays right across the clock's wrap at
        // 2^32.
        if (result.received < count && time.Milliseconds() - began > datagram_stage_budget_ms)
            return result;
    }
    result.complete = true;
    return result;
}

}  // namespace oru
