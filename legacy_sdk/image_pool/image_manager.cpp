/*
 * Implements the camera image pool: m_Images owns every image and the three ImageLists only link
 * them, while m_Out, m_Taken and m_Retired track images handed out to takes and the application.
 * Every public method takes the recursive m_Lock, so FreeAllPendingImages and GetLastPendingImage
 * can call other public methods while holding it; list locks are only taken inside it.
 * SetImageFormat then AllocateImages fill the pool. Images then move from free to in use to
 * pending, then to in use and out, then back to free. An image out when the pool is rebuilt is
 * deleted when it returns.
 */
#include "image_pool/image_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "image_pool/page_buffer.h"
#include "logging/oru_log.h"
#include "platform/clock.h"
#include "platform/page_memory.h"

namespace oru {

namespace {

// The header each image costs besides its pixels, as the memory check counts it.
constexpr std::uint64_t image_record_bytes = 200;

// Saturates at the largest value instead of wrapping, so an oversized product fails the size
// checks rather than turning small.
std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

int image_number(const OruImage* image) { return static_cast<int>(image->image_number); }

}  // namespace

// The lists keep a reference to m_Logger, which the header declares before them, so it is
// constructed first.
ImageManager::ImageManager(const char* group_id, AvailableMemoryQuery available_memory)
    : m_AvailableMemory(available_memory ? available_memory : platform::available_physical_memory),
      m_Logger("ImageManager", group_id),
      m_ImageListFree("m_ImageListFree", m_Logger),
      m_ImageListPending("m_ImageListPending", m_Logger),
      m_ImageListInUse("m_ImageListInUse", m_Logger)
{
}

ImageManager::~ImageManager() { FreeImages(); }

void ImageManager::SetImageFormat(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel,
                                  std::uint32_t bytes_per_pixel)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Only a change that alters the buffer size sets m_Rebuild; bits_per_pixel alone does not.
    if (width != m_Format.width || height != m_Format.height || bytes_per_pixel != m_Format.bytes_per_pixel)
        m_Rebuild = true;
    m_Format = {width, height, bits_per_pixel, bytes_per_pixel};
}

ImageManager::Counts ImageManager::GetCounts() const
{
    return {m_ImageListFree.Count(), m_ImageListPending.Count(), m_ImageListInUse.Count()};
}

int ImageManager::GetNumImages() const
{
    Counts counts = GetCounts();
    return counts.free + counts.pending + counts.in_use;
}

void ImageManager::LogMove(const char* format, const OruImage* image) const
{
    Counts counts = GetCounts();
    ORU_LOG(m_Logger, log_trace, format, image_number(image), counts.free, counts.pending, counts.in_use);
}

OruImage* ImageManager::GetFreeImage()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    OruImageInternal* image = m_ImageListFree.Dequeue();
    Counts counts = GetCounts();
    if (!image) {
        ORU_LOG(m_Logger, log_error, "No free images available! image ???? --> in_use  free:%4d  pending:%4d  in_use:%4d",
                counts.free, counts.pending, counts.in_use);
        return nullptr;
    }
    // Post-processing reshapes images in place: a reused one starts whole again.
    Shape(*image, m_Built);
    m_ImageListInUse.Enqueue(image);
    counts = GetCounts();
    ORU_LOG(m_Logger, log_trace, "image ???? --> in_use  free:%4d  pending:%4d  in_use:%4d", counts.free,
            counts.pending, counts.in_use);
    return image;
}

// Caller holds m_Lock. The image goes to the in-use list even when it is about to be handed out,
// so it stays in a list while out.
OruImageInternal* ImageManager::TakePending(bool newest)
{
    OruImageInternal* image = newest ? m_ImageListPending.DequeueTail() : m_ImageListPending.Dequeue();
    if (!image)
        return nullptr;
    m_ImageListInUse.Enqueue(image);
    LogMove("image %4d --> in_use  free:%4d  pending:%4d  in_use:%4d", image);
    return image;
}

OruImage* ImageManager::GetPendingImage()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return TakePending(false);
}

// With pending A, B, C, C goes to in use and FreeAllPendingImages then moves A and B through in
// use to free.
OruImage* ImageManager::GetLastPendingImage()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    OruImageInternal* image = TakePending(true);
    FreeAllPendingImages();
    return image;
}

bool ImageManager::SetPendingImage(OruImage* image)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // An image that is out is refused before the list is searched, even though it sits in the
    // in-use list.
    OruImageInternal* removed = IsOut(image) ? nullptr : m_ImageListInUse.Remove(image);
    if (!removed) {
        ORU_LOG(m_Logger, log_error, "***ERROR***:ImageManager::SetPendingImage() - Remove() failed\n");
        return false;
    }
    LogMove("image %4d --> pendng  free:%4d  pending:%4d  in_use:%4d", removed);
    removed->pending_time_ms = platform::milliseconds();
    m_ImageListPending.Enqueue(removed);
    LogMove("image %4d --> pendng  free:%4d  pending:%4d  in_use:%4d", removed);
    return true;
}

bool ImageManager::ReleaseImage(OruImage* image)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    OruImageInternal* removed = IsOut(image) ? nullptr : m_ImageListInUse.Remove(image);
    if (!removed) {
        ORU_LOG(m_Logger, log_error, "ImageManager::ReleaseImage() - Remove() failed\n");
        return false;
    }
    m_ImageListFree.Enqueue(removed);
    ORU_LOG(m_Logger, log_trace, "image %d enqueued to m_ImageListFree", image_number(removed));
    ORU_LOG(m_Logger, log_trace, "image %4d --> free         size:%d", image_number(removed), m_ImageListFree.Count());
    return true;
}

void ImageManager::FreeAllPendingImages()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    ORU_LOG(m_Logger, log_trace, "called FreeAllPendingImages");
    // Re-entering GetPendingImage and ReleaseImage works because m_Lock is recursive; a pending
    // image is never out, so each release finds it in use.
    while (OruImage* image = GetPendingImage())
        ReleaseImage(image);
}

void ImageManager::FreeAllInUseImages()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    ORU_LOG(m_Logger, log_trace, "called FreeAllInUseImages");
    // Images out are held aside and re-enqueued after the loop; putting them back during it would
    // have Dequeue return them again without end.
    std::vector<OruImageInternal*> out;
    while (OruImageInternal* image = m_ImageListInUse.Dequeue())
        if (IsOut(image))
            out.push_back(image);
        else
            m_ImageListFree.Enqueue(image);
    for (OruImageInternal* image : out)
        m_ImageListInUse.Enqueue(image);
}

bool ImageManager::IsOut(const OruImage* image) const
{
    return m_Out.count(image) != 0;
}

OruImageInternal* ImageManager::HandOut(OruImageInternal* image)
{
    if (!image)
        return nullptr;
    // Example: pending at 1000 ms and taken at 1250 ms gives pending_ms 250.
    image->taken_time_ms = platform::milliseconds();
    image->pending_ms = image->taken_time_ms - image->pending_time_ms;
    // Being in both sets marks the take as under way. HandOver clears m_Taken, after which only
    // ReturnImage brings the image back; TakeBack serves a take that never hands it over.
    m_Out.insert(image);
    m_Taken.insert(image);
    return image;
}

OruImage* ImageManager::HandOutPendingImage()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return HandOut(TakePending(false));
}

OruImage* ImageManager::HandOutLastPendingImage()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    OruImageInternal* image = HandOut(TakePending(true));
    FreeAllPendingImages();
    return image;
}

void ImageManager::HandOver(const OruImage* image)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_Taken.erase(image);
}

bool ImageManager::ReturnImage(const OruImage* image)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!image || !IsOut(image) || m_Taken.count(image) != 0) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: image 0x%0llx is not out with the application",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(image)));
        return false;
    }
    TakeBackOut(image);
    return true;
}

void ImageManager::TakeBack(const OruImage* image)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_Taken.erase(image);
    TakeBackOut(image);
}

void ImageManager::TakeBackOut(const OruImage* image)
{
    // m_Out is cleared first, since ReleaseImage refuses an image still out.
    m_Out.erase(image);
    const auto retired = m_Retired.find(image);
    if (retired != m_Retired.end()) {
        ORU_LOG(m_Logger, log_trace, "image %4d deleted: its pool is gone", image_number(image));
        // Erasing the entry destroys the unique_ptr it holds, deleting the image and its buffers.
        m_Retired.erase(retired);
        return;
    }
    ReleaseImage(const_cast<OruImage*>(image));
}

std::unordered_set<const OruImage*> ImageManager::HeldImages() const
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    std::unordered_set<const OruImage*> held;
    for (const std::unique_ptr<OruImageInternal>& image : m_Images)
        held.insert(image.get());
    for (const auto& retired : m_Retired)
        held.insert(retired.first);
    return held;
}

int ImageManager::OutCount() const
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return static_cast<int>(m_Out.size());
}

void ImageManager::Shape(OruImageInternal& image, const ImageFormat& format)
{
    image.width = format.width;
    image.height = format.height;
    image.bits_per_pixel = format.bits_per_pixel;
    image.bytes_per_pixel = format.bytes_per_pixel;
    image.pixel_count = format.width * format.height;
    // byte_count is capped by the buffer: a 1000-byte buffer shaped to 20 x 30 at 2 bytes per
    // pixel (1200 bytes) gets byte_count 1000.
    image.byte_count = std::min(image.pixel_count * format.bytes_per_pixel, image.buffer_size);
}

std::unique_ptr<OruImageInternal> ImageManager::AllocateImage() const
{
    // Width times height always fits in 64 bits. The byte count saturates, and a count above 32
    // bits is refused because it is stored as a uint32_t in buffer_size.
    std::uint64_t pixels = std::uint64_t{m_Format.width} * m_Format.height;
    std::uint64_t bytes = saturating_multiply(pixels, m_Format.bytes_per_pixel);
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    std::unique_ptr<OruImageInternal> image(new (std::nothrow) OruImageInternal);
    if (!image)
        return nullptr;
    image->pixel_buffer = static_cast<std::uint16_t*>(allocate_page_buffer(bytes));
    // On any null return the unique_ptr deletes the partly made image, and its destructor passes
    // the null pixel buffer to release_page_buffer, which returns at once.
    if (!image->pixel_buffer)
        return nullptr;
    image->buffer_size = static_cast<std::uint32_t>(bytes);
    Shape(*image, m_Format);
    return image;
}

void ImageManager::DequeueAll(ImageList& list, std::unordered_set<const OruImage*>& doomed)
{
    ORU_LOG(m_Logger, log_trace, "Dequeueing %s", list.Name());
    while (OruImageInternal* image = list.Dequeue())
        doomed.insert(image);
}

// One pass over the pool, so that a large pool goes in time linear in its size.
void ImageManager::DeleteImages(const std::unordered_set<const OruImage*>& doomed)
{
    // Moving out or resetting leaves a null slot, and the std::erase after the loop drops them all
    // together. Deletion is therefore one pass with average constant-time set lookups.
    for (std::unique_ptr<OruImageInternal>& held : m_Images) {
        if (!doomed.count(held.get()))
            continue;
        // The application still reads it: it goes when it comes back.
        if (IsOut(held.get()))
            m_Retired.emplace(held.get(), std::move(held));
        else
            held.reset();
    }
    std::erase(m_Images, nullptr);
}

bool ImageManager::FreeImages()
{
    ORU_LOG(m_Logger, log_trace, "flags: 0x%08x ", 7u);
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    ORU_LOG(m_Logger, log_trace, ">>>> FREE_IMAGES <<<<");
    // Images out are in the in-use list, so they land in doomed too, and DeleteImages retires them
    // instead of deleting them; images already retired are not in m_Images and stay untouched.
    std::unordered_set<const OruImage*> doomed;
    DequeueAll(m_ImageListFree, doomed);
    DequeueAll(m_ImageListPending, doomed);
    DequeueAll(m_ImageListInUse, doomed);
    DeleteImages(doomed);
    ORU_LOG(m_Logger, log_trace, " FINISHED \n");
    return true;
}

std::uint32_t ImageManager::AllocateImages(int count)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!m_Rebuild && GetNumImages() == count)
        return 0;
    // The old pool goes before any check, so even a refused count leaves the pool empty.
    FreeImages();
    if (count < 0)
        return IMAGE_POOL_NEGATIVE_COUNT;
    // Example: 640 x 480 at 2 bytes per pixel is 614400 bytes, plus 200 for the record gives
    // 614600; 10 images need 6146000 bytes, which must stay below the available memory.
    std::uint64_t image_bytes =
        saturating_add(saturating_multiply(std::uint64_t{m_Format.width} * m_Format.height, m_Format.bytes_per_pixel),
                       image_record_bytes);
    if (saturating_multiply(image_bytes, static_cast<std::uint64_t>(count)) >= m_AvailableMemory())
        return IMAGE_POOL_NOT_ENOUGH_MEMORY;
    std::vector<std::unique_ptr<OruImageInternal>> made;
    // Both vectors are reserved before any image is made, so a bad_alloc becomes an error code
    // rather than an exception.
    try {
        made.reserve(static_cast<std::size_t>(count));
        m_Images.reserve(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return IMAGE_POOL_ALLOCATION_FAILED;
    }
    for (int i = 0; i < count; ++i) {
        made.push_back(AllocateImage());
        if (!made.back())
            return IMAGE_POOL_ALLOCATION_FAILED;
    }
    // Images join the free list and m_Images only once all count are made, so a failure leaves the
    // pool empty rather than partial.
    for (std::unique_ptr<OruImageInternal>& image : made) {
        m_ImageListFree.Enqueue(image.get());
        m_Images.push_back(std::move(image));
    }
    // GetFreeImage reshapes reused images to m_Built, not to m_Format, which may change before the
    // next rebuild.
    m_Built = m_Format;
    m_Rebuild = false;
    return 0;
}

}  // namespace oru
