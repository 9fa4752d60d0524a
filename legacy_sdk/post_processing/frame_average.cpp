/*
 * Keeps a ring of depth frames in one vector. add copies each incoming image into the next slot
 * and, in the same pass, replaces the image with the truncated mean over all held frames.
 * make_ring sizes the ring and release drops it. drop_frames resets the count and position
 * whenever the geometry changes.
 */
#include "legacy_sdk/post_processing/frame_average.h"

#include "legacy_sdk/post_processing/frame_average_forms.h"

#include <algorithm>
#include <new>

namespace post_processing {

void average_samples_scalar(const Average_run& run, std::size_t from, std::size_t count)
{
    // count is an end index, not a length; the AVX2 form passes the point where its vector steps
    // stopped as from, with the same end.
    for (std::size_t i = from; i < count; ++i) {
        const std::uint16_t sample = run.image[i];
        // The raw sample goes into the ring slot before the image is overwritten with the mean.
        run.slot[i] = sample;
        std::uint32_t sum = sample;
        for (std::uint32_t f = 0; f < run.other_count; ++f)
            sum += run.others[f][i];
        // Three held samples 100, 101 and 103 sum to 304; 304 / 3 gives 101.
        run.image[i] = static_cast<std::uint16_t>(sum / run.divisor);
    }
}

bool Frame_average::make_ring(std::uint32_t depth, std::size_t frame_capacity)
{
    // Released first, so a failed call leaves no ring and no held frames.
    release();
    if (depth == 0 || depth > max_depth)
        return false;
    try {
        frames_.assign(std::size_t{depth} * frame_capacity, 0);
        others_.assign(depth, nullptr);
    } catch (const std::bad_alloc&) {
        release();
        return false;
    }
    depth_ = depth;
    frame_capacity_ = frame_capacity;
    return true;
}

void Frame_average::release()
{
    frames_ = {};
    others_ = {};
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

void Frame_average::add(std::uint16_t* pixels, Geometry image, const platform::Cpu_features& features)
{
    if (!has_ring())
        return;
    const std::size_t samples = image.samples();
    if (image != held_ || samples > frame_capacity_) {
        drop_frames(image);
        if (samples > frame_capacity_)
            return;
    }
    // Wraps the write position; with depth 3 the slots go 0, 1, 2, 0, while count goes 1, 2, 3, 3.
    if (index_ >= depth_)
        index_ = 0;
    // The held frames are slots 0 .. count - 1; this image takes slot index.
    const std::uint32_t slot = index_++;
    count_ = std::min(count_ + 1, depth_);
    std::uint32_t other_count = 0;
    // Every held slot but the one being written; so other_count + 1 equals count_, the divisor.
    for (std::uint32_t f = 0; f < count_; ++f)
        if (f != slot)
            others_[other_count++] = frames_.data() + f * frame_capacity_;
    const Average_samples average = features.avx2 ? average_samples_avx2 : average_samples_scalar;
    average(Average_run{pixels, frames_.data() + slot * frame_capacity_, others_.data(), other_count, count_}, 0,
            samples);
}

}  // namespace post_processing
