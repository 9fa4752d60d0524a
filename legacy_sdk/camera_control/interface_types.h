// How the control tells the camera-interface types apart.
#pragma once

#include <cstdint>

#include "oru_camera_interface.h"

namespace oru {

// Camera Link and USB cameras read the region's lines themselves and send
// their samples unpacked; Ethernet cameras differ in both.
inline bool is_link_or_usb(std::uint32_t type)
{
    return type == CAMERA_TYPE_ORU_FRAMEGRABBER || type == CAMERA_TYPE_USB;
}

}  // namespace oru
