#include "legacy_sdk/post_processing/frame_average.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace post_processing {

namespace {

// Samples per pass: the sums of one stretch stay on the stack.
constexpr std::size_t stretch = 1024;

// sum / divisor, truncated, for sums below 2^31: a single-precision estimate is
// within one of the quotient, and one step each way makes it exact.
inline std::uint32_t divide(std::uint32_t sum, std::uint32_t divisor, float reciprocal)
{
    std::uint32_t q = static_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(sum)) * reciprocal);
    q -= q * divisor > sum ? 1 : 0;
    q += (q + 1) * divisor <= sum ? 1 : 0;
    return q;
}

}  // namespace

bool Frame_average::make_ring(std::uint32_t depth, std::size_t frame_capacity)
{
    release();
    if (depth == 0 || depth > max_depth)
        return false;
    try {
        frames_.assign(std::size_t{depth} * frame_capacity, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    depth_ = depth;
    frame_capacity_ = frame_capacity;
    return true;
}

void Frame_average::release()
{
    frames_ = {};
    depth_ = 0;
    frame_capacity_ = 0;
    drop_frames({});
}

void Frame_average::drop_frames(Geometry image)
{
    count_ = 0;
    index_ = 0;
    held_ = image;
}

void Frame_average::add(std::uint16_t* pixels, Geometry image)
{
    if (!has_ring())
        return;
    const std::size_t samples = image.samples();
    if (image != held_ || samples > frame_capacity_) {
        drop_frames(image);
        if (samples > frame_capacity_)
            return;
    }
    if (index_ >= depth_)
        index_ = 0;
    std::uint16_t* slot = frames_.data() + index_ * frame_capacity_;
    count_ = std::min(count_ + 1, depth_);
    ++index_;
    if (count_ == 1) {
        std::memcpy(slot, pixels, samples * sizeof *pixels);
        return;
    }
    const float reciprocal = 1.0f / static_cast<float>(count_);
    std::uint32_t sums[stretch];
    for (std::size_t s0 = 0; s0 < samples; s0 += stretch) {
        const std::size_t n = std::min(stretch, samples - s0);
        std::memcpy(slot + s0, pixels + s0, n * sizeof *pixels);
        std::fill_n(sums, n, 0u);
        for (std::uint32_t f = 0; f < count_; ++f) {
            const std::uint16_t* frame = frames_.data() + f * frame_capacity_ + s0;
            for (std::size_t i = 0; i < n; ++i)
                sums[i] += frame[i];
        }
        for (std::size_t i = 0; i < n; ++i)
            pixels[s0 + i] = static_cast<std::uint16_t>(divide(sums[i], count_, reciprocal));
    }
}

}  // namespace post_processing
