/*
 * Parses a metadata block from a unit's 32-bit words: word 1 must be the magic, then tag and value
 * pairs follow from word 3 until the end tag, which fixes the block's length.
 */
#include "camera_device/stream_format.h"

#include "kx_camera_sdk.h"

namespace camera_device {

namespace {

constexpr std::size_t tag_word_limit = unit_bytes / 4 - 1;  // 4095: a tag there would have no value in the unit

}  // namespace

std::optional<Metadata_block> read_metadata_block(Unit unit)
{
    if (unit_word32(unit, 1) != KX_CAMERA_METADATA_MAGIC)
        return std::nullopt;
    Metadata_block block;
    std::optional<std::uint32_t> image_offset;
    // Tags sit at odd words k, with their values at k + 1; unknown tags are skipped.
    for (std::size_t k = 3; k < tag_word_limit; k += 2) {
        std::uint32_t value = unit_word32(unit, k + 1);
        switch (unit_word32(unit, k)) {
        case KX_CAMERA_METADATA_FCNT:
            block.frame_count = value;
            break;
        case KX_CAMERA_METADATA_IFMT:
            block.packed = (value & 1) != 0;
            break;
        case KX_CAMERA_METADATA_IOFF:
            image_offset = value;
            break;
        case KX_CAMERA_METADATA_ENDT:
            // For example, an end tag at k = 9 gives 40 bytes.
            block.bytes = 4 * (k + 1);  // words 1 .. k + 1
            // The image offset counts 8-byte units and must equal the block's length: 40 bytes
            // needs an offset of 5.
            if (image_offset && std::uint64_t{*image_offset} * 8 != block.bytes)
                return std::nullopt;
            return block;
        }
    }
    // No end tag before the limit: not a block.
    return std::nullopt;
}

}  // namespace camera_device
