// The pixel data of test_pattern.h's frames, kept as tables that a unit's
// words are copied from, so that a camera streams at the cost of a copy.
//
// The pattern is periodic in the word index. Unpacked, word n of frame f is
// (n + f) mod 2^b. Packed, four pixels make three words and 2^12 pixels make
// 3072 words; frame f = 4q + r is frame r shifted by q groups (3q words).
// Immutable once built: any thread may read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/camera/frame_stream.h"

namespace sim {

class Pixel_words {
public:
    explicit Pixel_words(const Frame_shape& shape);

    const Frame_shape& shape() const { return shape_; }
    // Writes count words (at most a unit's data), from word first of frame
    // frame_count's pixel data, as little-endian bytes.
    void write(std::uint32_t frame_count, std::uint64_t first, std::size_t count, std::uint8_t* out) const;

private:
    Frame_shape shape_;
    std::uint64_t period_;  // words
    // Unpacked: one table; packed: one per frame count mod 4. Each holds a
    // period and a unit's data more, so any run of words is one copy.
    std::vector<std::vector<std::uint8_t>> tables_;
};

}  // namespace sim
