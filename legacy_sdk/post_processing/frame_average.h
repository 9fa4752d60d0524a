// Frame averaging: each image becomes the mean of the last few images of its
// geometry, kept in a ring of frames.
#pragma once

#include "legacy_sdk/post_processing/geometry.h"
#include "platform/cpu_features.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace post_processing {

// The ring and its position. Thread contract: used by one thread at a time.
class Frame_average {
public:
    // Deepest ring: the sums of this many 16-bit frames stay below 2^31.
    static constexpr std::uint32_t max_depth = 32768;

    // A zeroed ring of depth frames of frame_capacity samples each; no frame is
    // held. False, with no ring, when depth is 0 or above max_depth or the memory
    // is refused.
    bool make_ring(std::uint32_t depth, std::size_t frame_capacity);
    // Drops the ring and every held frame.
    void release();
    bool has_ring() const { return depth_ > 0; }
    // Drops the held frames: the next image starts the mean afresh.
    void restart() { drop_frames({}); }

    // Puts the image in the ring and replaces it with the mean of the frames
    // held, each sample the truncated mean of that sample over them. An image of
    // a geometry other than the held frames' drops them first; an image larger
    // than a ring frame drops them and stays as it is. Nothing without a ring.
    // Takes the AVX2 form when features allow.
    void add(std::uint16_t* pixels, Geometry image, const platform::Cpu_features& features);

    // Frames held (0 .. depth) and the ring slot the next image goes to.
    std::uint32_t count() const { return count_; }
    std::uint32_t index() const { return index_; }

private:
    void drop_frames(Geometry image);

    std::uint32_t depth_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t index_ = 0;
    std::size_t frame_capacity_ = 0;
    Geometry held_{};
    std::vector<std::uint16_t> frames_;  // depth_ frames of frame_capacity_ samples
    std::vector<const std::uint16_t*> others_;  // the held frames but the one being written
};

}  // namespace post_processing
