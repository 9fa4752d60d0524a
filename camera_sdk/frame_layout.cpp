/*
 * Sizes the frame slots of an acquisition buffer and reads the tag block at the head of each
 * frame. slot_size feeds both frame_room and acquisition_buffer_size, so a slot has the same size
 * on every side. read_image_metadata reads the tag block's 32-bit words as little-endian
 * name/value pairs.
 */
#include "camera_sdk/frame_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "kx_camera_sdk.h"

namespace camera_sdk {

namespace {

// 4096 words are 16384 bytes, the same as metadata_room, so the scan never runs past the tag block
// room.
constexpr std::size_t max_block_words = 4096;

// Assembles the word byte by byte, so the result does not depend on host byte order or alignment.
std::uint32_t word_at(const std::uint8_t* frame, std::size_t index)
{
    const std::uint8_t* bytes = frame + 4 * index;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::uint64_t slot_size(std::int64_t width, std::int64_t height)
{
    // Two bytes per pixel plus the tag room: 640 x 480 gives 614400 + 16384 = 630784 bytes. Inputs
    // up to the int32 limit keep the product below 2^63, so it cannot wrap.
    return 2 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) + metadata_room;
}

std::optional<std::int32_t> acquisition_buffer_size(std::int64_t width, std::int64_t height, std::int64_t frames)
{
    constexpr std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
    if (width < 1 || height < 1 || frames < 1 || width > static_cast<std::int64_t>(limit) ||
        height > static_cast<std::int64_t>(limit))
        return std::nullopt;
    std::uint64_t slot = slot_size(width, height);
    // Dividing avoids overflowing the product: 630784-byte slots allow 2147483647 / 630784 = 3404
    // frames, and 3405 gives an empty result.
    if (slot > limit || static_cast<std::uint64_t>(frames) > limit / slot)
        return std::nullopt;
    return static_cast<std::int32_t>(slot * static_cast<std::uint64_t>(frames));
}

Pending_frame_info read_image_metadata(std::uint8_t* frame, std::size_t slot_bytes)
{
    Pending_frame_info info;
    // A null frame yields a null image. A frame too short to hold the magic, or one without it, is
    // taken as bare pixels with no metadata.
    if (!frame || slot_bytes < 4 || word_at(frame, 0) != KX_CAMERA_METADATA_MAGIC) {
        info.image = reinterpret_cast<std::uint16_t*>(frame);
        return info;
    }
    info.metadata = frame;
    std::size_t words = std::min(max_block_words, slot_bytes / 4);
    // Scanning starts at word 0, so the magic is read as the first name. A later IOFF replaces an
    // earlier one, and ENDT stops the scan.
    for (std::size_t i = 0; i + 1 < words; i += 2) {
        std::uint32_t name = word_at(frame, i);
        std::uint32_t value = word_at(frame, i + 1);
        if (name == KX_CAMERA_METADATA_FCNT) {
            info.frame_count = static_cast<std::int32_t>(value);
        } else if (name == KX_CAMERA_METADATA_IOFF) {
            // IOFF counts 8-byte units: a value of 100 puts the pixels 800 bytes in. Offsets
            // beyond the tag room or the slot are ignored, and the image then stays null.
            std::uint64_t offset = static_cast<std::uint64_t>(value) * 8;
            if (offset <= metadata_room && offset <= slot_bytes) {
                info.metadata_size = static_cast<std::int32_t>(offset);
                info.image = reinterpret_cast<std::uint16_t*>(frame + offset);
            }
        } else if (name == KX_CAMERA_METADATA_ENDT) {
            break;
        }
    }
    return info;
}

}  // namespace camera_sdk
