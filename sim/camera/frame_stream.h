// One frame of a camera's data stream, cut into units.
//
// A frame is the metadata block followed by the pixels; the data parts of its
// units (each unit after its 4-byte prefix) carry it in order, and the last unit
// is padded with zeros. The first unit's prefix is frame_prefix, every other
// unit's is 0. The block is the camera's tag block (kx_camera_sdk.h): the
// magic and the block length in bytes, FCNT frame count, IFMT 1 when packed
// else 0, IOFF block length / 8, ENDT 0, so the pixels follow the block directly. Pixels are test_pattern.h's, one
// 16-bit little-endian word each, or packed four into three words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "sim/usb_bus/device_behaviour.h"

namespace sim {

constexpr std::uint32_t frame_prefix = 0x00009090;
constexpr std::size_t unit_data_bytes = data_unit_size - 4;
constexpr std::size_t metadata_block_bytes = 40;

// Reads four ASCII bytes as the little-endian tag word.
constexpr std::uint32_t tag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

struct Frame_shape {
    int width = 0;   // a multiple of 4
    int height = 0;
    int bit_depth = 16;
    bool packed = false;

    std::uint64_t pixel_count() const { return static_cast<std::uint64_t>(width) * height; }
    std::uint64_t image_bytes() const { return packed ? pixel_count() / 4 * 6 : pixel_count() * 2; }
    bool operator==(const Frame_shape&) const = default;
};

// How a frame is damaged on its way out (fault injection).
enum class Frame_damage {
    none,
    prefix,   // the first unit lacks the frame prefix
    magic,    // the block does not start with "ORU\0"
    end_tag,  // the block has no ENDT
};

class Pixel_words;

class Frame_units {
public:
    // pixels: the pattern of frames of this shape.
    Frame_units(std::shared_ptr<const Pixel_words> pixels, std::uint32_t frame_count,
                Frame_damage damage = Frame_damage::none);

    std::size_t unit_count() const { return unit_count_; }
    // Writes unit k (data_unit_size bytes) of the frame into unit.
    void fill(std::size_t k, std::span<std::uint8_t> unit) const;

private:
    std::shared_ptr<const Pixel_words> pixels_;
    std::uint32_t frame_count_;
    Frame_damage damage_;
    std::uint32_t block_[metadata_block_bytes / 4];
    std::uint64_t data_words_;
    std::size_t unit_count_;
};

}  // namespace sim
