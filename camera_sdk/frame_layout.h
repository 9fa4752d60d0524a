// The frame slots the camera API hands to the device module at "arm", and the
// tag block at the head of each slot. Pure, thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace camera_sdk {

// Room for the tag block in front of each frame's pixels.
constexpr std::uint64_t metadata_room = 16384;

// The camera's reply to "arm" lands in the buffer's first bytes; the slots lie
// behind it, each giving up as many bytes of its tag block room.
constexpr std::uint64_t arm_reply_room = 128;

// One slot: 16-bit pixels (the device module unpacks every format) plus the tag
// block room. Both sides of "arm" use this rule.
std::uint64_t slot_size(std::int64_t width, std::int64_t height);
// Bytes of a slot a frame may fill, from the frame's start.
inline std::uint64_t frame_room(std::int64_t width, std::int64_t height)
{
    return slot_size(width, height) - arm_reply_room;
}

// Bytes of an Acquisition_buffer for `frames` slots; empty when the geometry gives
// no slot or the total does not fit the int size of a data call.
std::optional<std::int32_t> acquisition_buffer_size(std::int64_t width, std::int64_t height, std::int64_t frames);

struct Pending_frame_info {
    std::uint16_t* image = nullptr;
    std::int32_t frame_count = 0;
    std::uint8_t* metadata = nullptr;
    std::int32_t metadata_size = 0;
};

// Reads the tag block of the frame at `frame`, never past slot_bytes (its
// frame_room). Without the block's magic the image is the frame itself;
// without a usable IOFF it is null.
Pending_frame_info read_image_metadata(std::uint8_t* frame, std::size_t slot_bytes);

}  // namespace camera_sdk
