// The geometry an image is post-processed with: the camera state a start left,
// recorded for each image as it is filled and kept until the image is taken,
// so that no restart, however many and on whatever thread, changes the
// geometry of an image filled before it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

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

    friend bool operator==(const Capture_geometry&, const Capture_geometry&) = default;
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
    // Forgets the images not among these: the pool deleted them.
    void keep_only(const std::unordered_set<const OruImage*>& images);

private:
    mutable std::mutex m_Lock;
    std::shared_ptr<const Capture_geometry> m_Current = std::make_shared<const Capture_geometry>();
    // Images filled but not yet taken, each with its own geometry however
    // many starts came since.
    std::unordered_map<const OruImage*, std::shared_ptr<const Capture_geometry>> m_Stamped;
};

}  // namespace oru
