// The common face's simple operations: the image pool, stop and text commands
// for the camera-interface library.
#include "camera_control/oru_camera_control.h"
#include "logging/oru_log.h"

namespace oru {

OruImage* OruCameraControl::GetFreePoolImage() { return m_ImageManager.GetFreeImage(); }

OruImage* OruCameraControl::GetPendingPoolImage() { return m_ImageManager.GetPendingImage(); }

bool OruCameraControl::SetPendingPoolImage(OruImage* image) { return m_ImageManager.SetPendingImage(image); }

bool OruCameraControl::ReleasePoolImage(OruImage* image) { return m_ImageManager.ReleaseImage(image); }

// Frees pending images before images in use.
void OruCameraControl::FreeAllImages()
{
    m_ImageManager.FreeAllPendingImages();
    m_ImageManager.FreeAllInUseImages();
}

// A null image only returns exposure_ms and stamps nothing.
std::uint32_t OruCameraControl::GetImageFormat(OruImage* image)
{
    if (image == nullptr) return m_CameraState.exposure_ms;
    // Filled now: post-processed later with the geometry of this start.
    m_CaptureGeometries.stamp(image);
    image->x_bin = m_CameraState.x_bin;
    image->y_bin = m_CameraState.y_bin;
    image->x_origin = m_CameraState.x_origin;
    image->y_origin = m_CameraState.y_origin;
    image->x_pixels = m_CameraState.x_pixels;
    image->y_pixels = m_CameraState.y_pixels;
    image->exposure_ms = m_CameraState.exposure_ms;
    return m_CameraState.exposure_ms;
}

std::uint32_t OruCameraControl::StopCameraCommon()
{
    // Writes 0 to CAMERA_STATE and tries once more on failure. It returns 0 on success and 1 when
    // both writes fail.
    if (m_SyncTable.Set(CAMERA_STATE, 0u)) return 0;
    return m_SyncTable.Set(CAMERA_STATE, 0u) ? 0 : 1;
}

std::uint32_t OruCameraControl::SendTextCommandCommon(const char* text, bool want_reply)
{
    // A null text returns 1; otherwise the result is 0 on success and 1 on failure.
    if (text == nullptr) return 1;
    if (want_reply) {
        char reply[text_reply_max + 1];
        // The reply is discarded, and this path does not take the link lock that the send-only
        // path holds.
        return m_TextProtocol.Exchange(text, reply, sizeof reply) ? 0 : 1;
    }
    std::lock_guard<std::mutex> hold(m_Link.lock());
    return m_TextProtocol.Send(text) ? 0 : 1;
}

bool OruCameraControl::ApplyGainToTapBalance()
{
    std::uint32_t gain = 0;
    if (!m_SyncTable.Get(VGA_GAIN, &gain)) return false;
    const bool calculated = m_TapBalance.SetGain(static_cast<float>(gain));
    // Set even when SetGain returns false; a failed VGA_GAIN read returns before this and leaves
    // the flag as it was.
    m_TapGainKnown = true;
    return calculated;
}

}  // namespace oru
