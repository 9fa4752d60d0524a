// Images handed to the application, post-processed on its thread, and given
// back. An image out with the application is its own until it gives it back:
// the pool keeps it through stops, starts and close. A take holds the camera
// until it returns, as every call does: the scratchpad callback it runs, or
// another thread, may destroy the camera meanwhile.
#include <cstdint>
#include <utility>

#include "camera_control/log_address.h"
#include "camera_control/oru_camera_control.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

// An image taken from the pool for the caller. It is the caller's only once
// handed over: until then the application cannot give it back (a callback of
// the take freeing it would have it filled again under the take), and it goes
// back to the pool if the take ends without handing it over, so a callback
// that throws loses no image.
class Taken_image {
public:
    Taken_image(ImageManager& pool, OruImage* image) : m_Pool(pool), m_Image(image) {}
    ~Taken_image()
    {
        if (m_Image != nullptr) m_Pool.TakeBack(m_Image);
    }
    Taken_image(const Taken_image&) = delete;
    Taken_image& operator=(const Taken_image&) = delete;

    OruImage* get() const { return m_Image; }
    // Null, the image going back, when the camera was destroyed during the
    // take: the destroy takes the pool back, and every image out with it.
    OruImage* hand_over(bool camera_destroyed)
    {
        if (camera_destroyed) return nullptr;
        m_Pool.HandOver(m_Image);
        return std::exchange(m_Image, nullptr);
    }

private:
    ImageManager& m_Pool;
    OruImage* m_Image;
};

}  // namespace

OruImage* OruCameraControl::GetPendingImageImpl(bool newest)
{
    OruImage* image = newest ? m_ImageManager.HandOutLastPendingImage() : m_ImageManager.HandOutPendingImage();
    // Polling an empty list is the ordinary case of polling, not an error.
    if (image == nullptr) ORU_LOG(m_ImplLogger, log_trace, "image is 0");
    return image;
}

OruImage* OruCameraControl::TakeMonochromeImage(bool newest)
{
    Taken_image taken(m_ImageManager, GetPendingImageImpl(newest));
    OruImage* image = taken.get();
    if (image == nullptr) return nullptr;
    if (!PostProcessImage(image))
        ORU_LOG(m_Logger, log_error, "Failed to post process image %d!", static_cast<int>(image->image_number));
    return taken.hand_over(Destroyed());
}

OruColorImage* OruCameraControl::TakeColorImage(bool newest, std::uint32_t mode, const char* operation)
{
    Taken_image taken(m_ImageManager, GetPendingImageImpl(newest));
    OruImage* image = taken.get();
    if (image == nullptr) {
        ORU_LOG(m_Logger, log_trace, "%s() returned 0", operation);
        return nullptr;
    }
    ORU_LOG(m_Logger, log_trace, "%s() returned frame number: %d", operation, static_cast<int>(image->image_number));
    // Every pool image is a colour image.
    PostProcessColorImage(mode, static_cast<OruColorImage*>(image));
    return static_cast<OruColorImage*>(taken.hand_over(Destroyed()));
}

OruImage* OruCameraControl::GetPendingImage()
{
    const Frame frame(*this);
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

OruImage* OruCameraControl::GetLastPendingImage()
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return nullptr;
    return TakeMonochromeImage(true);
}

OruColorImage* OruCameraControl::GetPendingColorImage(std::uint32_t mode)
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return nullptr;
    return TakeColorImage(false, mode, "GetPendingColorImage");
}

OruColorImage* OruCameraControl::GetLastPendingColorImage(std::uint32_t mode)
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return nullptr;
    return TakeColorImage(true, mode, "GetLastPendingColorImage");
}

bool OruCameraControl::FreeImage(OruImage* image)
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return false;
    ORU_LOG(m_Logger, log_trace, "free image!");
    return m_ImageManager.ReturnImage(image);
}

bool OruCameraControl::FreeColorImage(OruColorImage* image)
{
    const Frame frame(*this);
    return FreeImage(image);
}

bool OruCameraControl::FreeAllPendingImages()
{
    const Frame frame(*this);
    m_ImageManager.FreeAllPendingImages();
    return true;
}

}  // namespace oru
