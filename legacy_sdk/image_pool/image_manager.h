// A camera's pool of images. Images cycle free -> in use (being filled by the
// camera interface) -> pending (filled, waiting for the application) -> in use
// (handed out to a take, then to the application) -> free. An image handed
// out stays out until it comes back: nothing moves, reuses or deletes it, and
// a pool rebuilt or freed meanwhile keeps it alive apart. It is the
// application's only once its take hands it over: until then the application
// cannot give it back.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "image_pool/image_list.h"
#include "image_pool/oru_image_internal.h"
#include "unified_sdk_kernel/logger_record.h"

namespace oru {

// Answers of ImageManager::AllocateImages besides 0.
enum : std::uint32_t {
    IMAGE_POOL_NEGATIVE_COUNT = 16,
    IMAGE_POOL_ALLOCATION_FAILED = 17,
    IMAGE_POOL_NOT_ENOUGH_MEMORY = 18
};

// Bytes of physical memory still available; 0 when unknown.
using AvailableMemoryQuery = std::uint64_t (*)();

// Thread contract: every operation may be called from any thread; pool moves
// are serialised by the manager's lock, list operations by each list's lock
// (always taken inside the manager's).
class ImageManager {
public:
    struct Counts {
        int free = 0;
        int pending = 0;
        int in_use = 0;
    };

    // group_id is the camera's instance name; available_memory is the
    // platform's unless a test replaces it.
    explicit ImageManager(const char* group_id, AvailableMemoryQuery available_memory = nullptr);
    ~ImageManager();
    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

    // Format of the images the next AllocateImages makes; a change makes it
    // rebuild the pool even for an unchanged count.
    void SetImageFormat(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel,
                        std::uint32_t bytes_per_pixel);

    // Rebuilds the pool with count images of the format (every image of every
    // list is deleted first); nothing when neither count nor format changed.
    // 0, or IMAGE_POOL_NEGATIVE_COUNT, _ALLOCATION_FAILED, _NOT_ENOUGH_MEMORY.
    std::uint32_t AllocateImages(int count);
    // Deletes every image of the three lists.
    bool FreeImages();

    // free -> in use, with the pool's format restored; null when none is free.
    OruImage* GetFreeImage();
    // Oldest pending -> in use; null when none is pending.
    OruImage* GetPendingImage();
    // Newest pending -> in use, every older pending image -> free.
    OruImage* GetLastPendingImage();
    // in use -> pending, stamped with the millisecond clock; false when the
    // image is not in use or is handed out.
    bool SetPendingImage(OruImage* image);
    // in use -> free; false when the image is not in use or is handed out.
    bool ReleaseImage(OruImage* image);
    void FreeAllPendingImages();
    // Images handed out stay in use.
    void FreeAllInUseImages();

    // Pending -> in use and out with a take in progress, stamped with the time
    // taken and the time it waited: the oldest, or the newest with every older
    // pending image back to free; null when none is pending.
    OruImage* HandOutPendingImage();
    OruImage* HandOutLastPendingImage();
    // The take of an image hands it over to the application.
    void HandOver(const OruImage* image);
    // An image of the application comes back: to the free list, or deleted
    // when the pool was rebuilt or freed while it was out. False, and nothing
    // changes, for an image that is not the application's (never handed out,
    // already back, or its take still under way).
    bool ReturnImage(const OruImage* image);
    // A take ends without handing its image over: it comes back as above.
    void TakeBack(const OruImage* image);
    // Images out, with takes and with the application.
    int OutCount() const;

    int GetNumImages() const;
    Counts GetCounts() const;
    // Every image the pool has made and not yet deleted: in its lists or out
    // with the application.
    std::unordered_set<const OruImage*> HeldImages() const;

private:
    std::unique_ptr<OruImageInternal> AllocateImage() const;
    // Empties a list into the set of images FreeImages deletes.
    void DequeueAll(ImageList& list, std::unordered_set<const OruImage*>& doomed);
    // Deletes those images, or retires those handed out.
    void DeleteImages(const std::unordered_set<const OruImage*>& doomed);
    OruImageInternal* TakePending(bool newest);
    OruImageInternal* HandOut(OruImageInternal* image);
    // An image out comes back (under the lock).
    void TakeBackOut(const OruImage* image);
    bool IsOut(const OruImage* image) const;
    void LogMove(const char* format, const OruImage* image) const;

    struct ImageFormat {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t bits_per_pixel = 0;
        std::uint32_t bytes_per_pixel = 0;
    };
    // Gives an image the geometry of format, within its buffer.
    static void Shape(OruImageInternal& image, const ImageFormat& format);

    ImageFormat m_Format;  // of the images the next AllocateImages makes
    ImageFormat m_Built;   // of the images in the pool
    bool m_Rebuild = true;
    AvailableMemoryQuery m_AvailableMemory;
    kx::Logger_record m_Logger;
    mutable std::recursive_mutex m_Lock;
    // Owns every image made and not yet deleted; the lists only link them.
    std::vector<std::unique_ptr<OruImageInternal>> m_Images;
    // Images out with takes or the application; those of a pool since rebuilt
    // or freed are in no list and owned by m_Retired until they come back.
    std::unordered_set<const OruImage*> m_Out;
    // Those of m_Out whose take is still under way.
    std::unordered_set<const OruImage*> m_Taken;
    std::unordered_map<const OruImage*, std::unique_ptr<OruImageInternal>> m_Retired;
    ImageList m_ImageListFree;
    ImageList m_ImageListPending;
    ImageList m_ImageListInUse;
};

}  // namespace oru
