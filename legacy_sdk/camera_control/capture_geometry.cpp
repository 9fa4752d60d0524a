/*
 * Copies the geometry fields of a camera state and keeps one copy per image. publish sets the
 * geometry for images filled from then on, stamp pins the current one to an image as it is filled,
 * and take hands that pin back and forgets it. keep_only drops pins for images the pool no longer
 * holds, and one mutex guards both the current geometry and the pins.
 */
#include "camera_control/capture_geometry.h"

#include <iterator>

namespace oru {

Capture_geometry capture_geometry_of(const OruCameraState& state)
{
    // Values above 2147483647 come out negative; vertical_factor is taken from
    // readout_window_head.
    const auto signed_of = [](std::uint32_t value) { return static_cast<std::int32_t>(value); };
    return {state.taps,
            state.readout_rate_mhz,
            signed_of(state.readout_x0),
            signed_of(state.readout_y0),
            signed_of(state.readout_x1),
            signed_of(state.readout_y1),
            signed_of(state.readout_window_head),
            signed_of(state.horizontal_factor),
            state.x_bin,
            state.y_bin,
            state.x_origin,
            state.y_origin};
}

void Capture_geometries::publish(const Capture_geometry& geometry)
{
    // Built outside the lock, so the lock covers only the pointer swap; images stamped earlier
    // keep the geometry they already share.
    auto published = std::make_shared<const Capture_geometry>(geometry);
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Current = std::move(published);
}

void Capture_geometries::stamp(const OruImage* image)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Stamped[image] = m_Current;
}

std::shared_ptr<const Capture_geometry> Capture_geometries::take(const OruImage* image)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    const auto found = m_Stamped.find(image);
    // An image never stamped gets the geometry published last and leaves the map untouched.
    if (found == m_Stamped.end()) return m_Current;
    std::shared_ptr<const Capture_geometry> geometry = std::move(found->second);
    m_Stamped.erase(found);
    return geometry;
}

void Capture_geometries::keep_only(const std::unordered_set<const OruImage*>& images)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    std::erase_if(m_Stamped, [&](const auto& stamped) { return images.count(stamped.first) == 0; });
}

}  // namespace oru
