#include "datagram/datagram.h"

#include <array>

#include "oru_camera_interface.h"

namespace oru {

std::uint32_t drain_link(ICameraInterface& camera, TimeSource& time)
{
    std::array<std::uint8_t, 512> scratch;
    const auto capacity = static_cast<std::uint32_t>(scratch.size());
    std::uint32_t dropped = 0;
    const std::uint32_t began = time.Milliseconds();
    for (;;) {
        const std::uint32_t got = camera.RecvData(capacity, scratch.data(), datagram_drain_timeout_ms);
        // A link that answers more than asked gives nothing worth counting on.
        if (got == 0 || got > capacity)
            return dropped;
        dropped += got;
        if (time.Milliseconds() - began > datagram_stage_budget_ms)
            return dropped;
    }
}

}  // namespace oru
