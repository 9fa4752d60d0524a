// Reassembles frames from a simulated camera's units, written from the stream
// format alone (the public header's tag block; not the simulator's layout code).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "camera_exchange.h"
#include "kx_camera_sdk.h"

namespace sim_test {

struct Block {
    std::size_t bytes = 0;  // magic through the ENDT pair
    std::uint32_t frame_count = 0, format = 0, image_offset = 0;
};

// The metadata block at the head of a frame's first unit; nullopt without a magic or an ENDT.
inline std::optional<Block> read_block(const Unit& unit) {
    if (word32(unit.data, 0) != KX_CAMERA_METADATA_MAGIC) return std::nullopt;
    Block block;
    for (std::size_t pair = 1; 2 * pair + 1 < unit.data.size() / 4; ++pair) {
        const std::uint32_t tag = word32(unit.data, 2 * pair), value = word32(unit.data, 2 * pair + 1);
        if (tag == KX_CAMERA_METADATA_FCNT) block.frame_count = value;
        if (tag == KX_CAMERA_METADATA_IFMT) block.format = value;
        if (tag == KX_CAMERA_METADATA_IOFF) block.image_offset = value;
        if (tag == KX_CAMERA_METADATA_ENDT) {
            block.bytes = 8 * (pair + 1);
            return block;
        }
    }
    return std::nullopt;
}

// Four pixels from three packed words.
inline void unpack_group(const std::uint16_t* w, std::vector<std::uint16_t>& out) {
    out.push_back(w[0] & 0xFFF);
    out.push_back(static_cast<std::uint16_t>((w[1] & 0xFF) << 4 | w[0] >> 12));
    out.push_back(static_cast<std::uint16_t>((w[2] & 0xF) << 8 | w[1] >> 8));
    out.push_back(w[2] >> 4);
}

struct Frame {
    Block block;
    std::size_t units = 0;
    std::vector<std::uint16_t> pixels;  // unpacked
};

// Reads units until one whole frame of width x height pixels has come; units
// before a valid frame start are skipped. nullopt when the camera stops sending
// first; answer then holds its last answer.
inline std::optional<Frame> read_frame(sim::Sim_camera& camera, int width, int height,
                                       sim::Data_answer* answer = nullptr) {
    std::optional<Unit> unit;
    std::optional<Block> block;
    while (!block) {
        unit = pull(camera, answer);
        if (!unit) return std::nullopt;
        if (unit->prefix == 0x00009090) block = read_block(*unit);
    }
    const std::size_t pixel_count = static_cast<std::size_t>(width) * height;
    const bool packed = block->format & 1;
    const std::size_t image_bytes = packed ? 2 * (3 * pixel_count / 4) : 2 * pixel_count;
    Frame frame{*block, 1, {}};
    std::vector<std::uint8_t> data = unit->data;
    const std::size_t units = (block->bytes + image_bytes + 16379) / 16380;
    for (; frame.units < units; ++frame.units) {
        unit = pull(camera, answer);
        if (!unit) return std::nullopt;
        EXPECT_NE(unit->prefix, 0x00009090u) << "frame start inside a frame";
        data.insert(data.end(), unit->data.begin(), unit->data.end());
    }
    std::vector<std::uint16_t> words(image_bytes / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = data[block->bytes + 2 * i] | data[block->bytes + 2 * i + 1] << 8;
    if (!packed) {
        frame.pixels = std::move(words);
        return frame;
    }
    frame.pixels.reserve(pixel_count);
    for (std::size_t i = 0; i + 3 <= words.size(); i += 3) unpack_group(&words[i], frame.pixels);
    return frame;
}

// Whether every pixel is (index + frame count) mod 2^bit_depth; reports the first that is not.
inline ::testing::AssertionResult carries_test_pattern(const Frame& frame, int bit_depth) {
    const std::uint32_t mask = (1u << bit_depth) - 1;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint32_t expected = (i + frame.block.frame_count) & mask;
        if (frame.pixels[i] != expected)
            return ::testing::AssertionFailure() << "pixel " << i << " is " << frame.pixels[i] << ", expected "
                                                 << expected;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace sim_test
