// Images handed to the application, post-processed on its thread, and given
// back. An image out with the application is its own until it gives it back:
// the pool keeps it through stops, starts and close.
#include <cstdint>

#include "camera_control/log_address.h"
#include "camera_control/oru_camera_control.h"
#include "logging/oru_log.h"

namespace oru {

OruImage* OruCameraControl::GetPendingImageImpl(bool newest)
{
    OruImage* image = newest ? m_ImageManager.HandOutLastPendingImage() : m_ImageManager.HandOutPendingImage();
    // Polling an empty list is the ordinary case of polling, not an error.
    if (image == nullptr) ORU_LOG(m_ImplLogger, log_trace, "image is 0");
    return image;
}

OruImage* OruCameraControl::TakeMonochromeImage(bool newest)
{
    OruImage* image = GetPendingImageImpl(newest);
    if (image == nullptr) return nullptr;
    if (!PostProcessImage(image))
        ORU_LOG(m_Logger, log_error, "Failed to post process image %d!", static_cast<int>(image->image_number));
    return image;
}

OruColorImage* OruCameraControl::TakeColorImage(bool newest, std::uint32_t mode, const char* operation)
{
    OruImage* image = GetPendingImageImpl(newest);
    if (image == nullptr) {
        ORU_LOG(m_Logger, log_trace, "%s() returned 0", operation);
        return nullptr;
    }
    ORU_LOG(m_Logger, log_trace, "%s() returned frame number: %d", operation, static_cast<int>(image->image_number));
    // Every pool image is a colour image.
    return PostProcessColorImage(mode, static_cast<OruColorImage*>(image));
}

OruImage* OruCameraControl::GetPendingImage()
{
    if (m_Camera == nullptr) {
        ORU_LOG(m_Logger, log_error, "m_Camera == 0");
        return nullptr;
    }
    OruImage* image = TakeMonochromeImage(false);
    if (image == nullptr) {
        ORU_LOG(m_Logger, log_trace, "GetPendingImage() returned 0");
        return nullptr;
    }
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::GetPendingImage() - image:0x%08x w:%d h:%d", log_address(image),
            static_cast<int>(image->width), static_cast<int>(image->height));
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::GetPendingImage() - oru_image:0x%08x w:%d h:%d\n",
            log_address(image), static_cast<int>(image->width), static_cast<int>(image->height));
    return image;
}

OruImage* OruCameraControl::GetLastPendingImage() { return m_Camera != nullptr ? TakeMonochromeImage(true) : nullptr; }

OruColorImage* OruCameraControl::GetPendingColorImage(std::uint32_t mode)
{
    return m_Camera != nullptr ? TakeColorImage(false, mode, "GetPendingColorImage") : nullptr;
}

OruColorImage* OruCameraControl::GetLastPendingColorImage(std::uint32_t mode)
{
    return m_Camera != nullptr ? TakeColorImage(true, mode, "GetLastPendingColorImage") : nullptr;
}

bool OruCameraControl::FreeImage(OruImage* image)
{
    if (m_Camera == nullptr) return false;
    ORU_LOG(m_Logger, log_trace, "free image!");
    return m_ImageManager.ReturnImage(image);
}

bool OruCameraControl::FreeColorImage(OruColorImage* image) { return FreeImage(image); }

bool OruCameraControl::FreeAllPendingImages()
{
    m_ImageManager.FreeAllPendingImages();
    return true;
}

}  // namespace oru
