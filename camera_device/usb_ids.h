// USB vendor and product id of the camera family: the transport's enumeration
// filter and the hot-plug subscription (simulated cameras are plugged in with them).
#pragma once

#include <cstdint>

namespace camera_device {

constexpr std::uint32_t camera_vendor_id = 0x1A2B;
constexpr std::uint32_t camera_product_id = 0x4001;

}  // namespace camera_device
