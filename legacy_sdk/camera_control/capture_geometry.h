// The geometry an image is post-processed with: the camera state a start left,
// recorded for each image as it is filled, so that a restart on another
// thread never changes the geometry under an image being taken.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "oru_camera_interface.h"
#include "oru_sdk.h"

namespace oru {

struct Capture_geometry {
    std::uint32_t taps = 1;
    std::uint32_t readout_rate_mhz = 0;
    // Readout window, in the units of the interface's sub-image step.
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t vertical_factor = 1;
    std::int32_t horizontal_factor = 1;
    // The camera's binning and origin, for the colour road.
    std::uint32_t x_bin = 1;
    std::uint32_t y_bin = 1;
    std::uint32_t x_origin = 0;
    std::uint32_t y_origin = 0;
};

Capture_geometry capture_geometry_of(const OruCameraState& state);

// Thread-safe.
class Capture_geometries {
public:
    // The geometry of images filled from now on.
    void publish(const Capture_geometry& geometry);
    // The image is being filled under the geometry published last.
    void stamp(const OruImage* image);
    // The geometry the image was filled under (the last published when it
    // was never stamped); forgets the image.
    std::shared_ptr<const Capture_geometry> take(const OruImage* image);

private:
    mutable std::mutex m_Lock;
    std::shared_ptr<const Capture_geometry> m_Current = std::make_shared<const Capture_geometry>();
    // Images filled but not yet taken. Kept over one restart: an image still
    // pending after two is post-processed with the newest geometry.
    std::unordered_map<const OruImage*, std::shared_ptr<const Capture_geometry>> m_Stamped;
};

}  // namespace oru
