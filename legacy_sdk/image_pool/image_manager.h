// A camera's pool of images. Images cycle free -> in use (being filled by the
// camera interface) -> pending (filled, waiting for the application) -> in use
// (handed out) -> free.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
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
    // in use -> pending; false when the image is not in use.
    bool SetPendingImage(OruImage* image);
    // in use -> free; false when the image is not in use.
    bool ReleaseImage(OruImage* image);
    void FreeAllPendingImages();
    void FreeAllInUseImages();

    int GetNumImages() const;
    Counts GetCounts() const;

private:
    std::unique_ptr<OruImageInternal> AllocateImage() const;
    void DeleteImage(OruImageInternal* image);
    void DeleteList(ImageList& list);
    OruImageInternal* TakePending(bool newest);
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
    ImageList m_ImageListFree;
    ImageList m_ImageListPending;
    ImageList m_ImageListInUse;
};

}  // namespace oru
