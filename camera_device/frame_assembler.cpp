#include "camera_device/frame_assembler.h"

#include "camera_device/unpack_12bit.h"

#include <algorithm>
#include <cstring>

namespace camera_device {

namespace {

// Words the camera sends for a frame's pixels: one per pixel, or three per four when packed.
std::uint64_t image_words(const Frame_geometry& geometry, bool packed)
{
    return packed ? 3 * geometry.pixel_count() / 4 : geometry.pixel_count();
}

const std::uint16_t* unit_data(Unit unit) { return unit.data() + 2; }

// The units a frame takes: its block and image words, behind each unit's prefix.
std::uint64_t frame_units(const Frame_geometry& geometry, const Metadata_block& block)
{
    std::uint64_t stream_bytes = block.bytes + 2 * image_words(geometry, block.packed);
    return (stream_bytes + unit_data_bytes - 1) / unit_data_bytes;
}

// The bytes a unit must bring: its prefix, the block when it starts the frame,
// and the image words still to come that it has room for.
std::size_t bytes_needed(std::size_t block_bytes, std::uint64_t words_left)
{
    std::uint64_t words = std::min<std::uint64_t>((unit_data_bytes - block_bytes) / 2, words_left);
    return unit_bytes - unit_data_bytes + block_bytes + 2 * static_cast<std::size_t>(words);
}

}  // namespace

bool Frame_assembler::starts_frame(Unit unit) { return unit_word32(unit, 0) == frame_start_prefix; }

std::optional<Assembled_frame> Frame_assembler::feed(Unit unit, std::size_t sent,
                                                    const std::optional<Frame_geometry>& geometry)
{
    unrecognised_start_ = false;
    if (starts_frame(unit)) {
        // A new start ends any frame being gathered, complete or not.
        assembling_ = false;
        units_left_ = 0;
        auto block = read_metadata_block(unit);
        followed_ = block && geometry && geometry->pixel_count() > 0;
        if (!followed_)
            return std::nullopt;
        units_left_ = frame_units(*geometry, *block) - 1;
        if (!start(unit, sent, *geometry, *block))
            return std::nullopt;
    } else if (units_left_ == 0) {
        // Behind the frame's last unit: another frame, its start unrecognised.
        unrecognised_start_ = followed_;
        followed_ = false;
        assembling_ = false;
        return std::nullopt;
    } else {
        --units_left_;
        if (!assembling_)
            return std::nullopt;
        if (sent < bytes_needed(0, stream_words_left_)) {
            assembling_ = false;
            return std::nullopt;
        }
        ++units_seen_;
        if (block_.packed)
            take_packed(unit_data(unit), unit_data_words);
        else
            take_pixels(unit_data(unit), unit_data_words);
    }
    if (units_seen_ < units_expected_)
        return std::nullopt;
    assembling_ = false;
    return finish();
}

bool Frame_assembler::start(Unit unit, std::size_t sent, const Frame_geometry& geometry, const Metadata_block& block)
{
    const std::uint64_t words = image_words(geometry, block.packed);
    if (sent < bytes_needed(block.bytes, words))
        return false;
    geometry_ = geometry;
    block_ = block;
    stream_words_left_ = words;
    units_expected_ = frame_units(geometry, block);
    units_seen_ = 1;
    frame_.resize((block.bytes + geometry.frame_bytes()) / 2);
    std::memcpy(frame_.data(), unit_data(unit), block.bytes);
    pixels_written_ = 0;
    carried_ = 0;
    assembling_ = true;

    std::uint64_t words_behind_block = (unit_data_bytes - block.bytes) / 2;
    const std::uint16_t* first_pixels = unit_data(unit) + block.bytes / 2;
    if (block.packed)
        take_packed(first_pixels, words_behind_block);
    else
        take_pixels(first_pixels, words_behind_block);
    return true;
}

void Frame_assembler::take_pixels(const std::uint16_t* words, std::uint64_t count)
{
    count = std::min(count, stream_words_left_);
    std::memcpy(frame_.data() + block_.bytes / 2 + pixels_written_, words, 2 * count);
    pixels_written_ += count;
    stream_words_left_ -= count;
}

void Frame_assembler::take_packed(const std::uint16_t* words, std::uint64_t count)
{
    count = std::min(count, stream_words_left_);
    stream_words_left_ -= count;
    while (carried_ > 0 && count > 0) {
        carry_[carried_++] = *words++;
        --count;
        if (carried_ == 3) {
            put_pixels(carry_, 1);
            carried_ = 0;
        }
    }
    std::uint64_t groups = count / 3;
    put_pixels(words, groups);
    words += 3 * groups;
    for (count -= 3 * groups; count > 0; --count)
        carry_[carried_++] = *words++;
}

// Unpacks whole groups; pixels beyond the frame's are not written.
void Frame_assembler::put_pixels(const std::uint16_t* group_words, std::uint64_t groups)
{
    std::uint64_t room = geometry_.pixel_count() - pixels_written_;
    std::uint64_t whole = std::min(groups, room / 4);
    std::uint16_t* out = frame_.data() + block_.bytes / 2 + pixels_written_;
    pixels_written_ += unpack_12bit(out, group_words, static_cast<int>(3 * whole));
    if (whole < groups && pixels_written_ < geometry_.pixel_count()) {
        std::uint16_t last[4];
        unpack_12bit(last, group_words + 3 * whole, 3);
        std::uint64_t tail = geometry_.pixel_count() - pixels_written_;
        std::memcpy(out + 4 * whole, last, 2 * tail);
        pixels_written_ += tail;
    }
}

// A group the stream left short is completed with zero words; pixels the
// stream did not cover are zero.
Assembled_frame Frame_assembler::finish()
{
    if (carried_ > 0) {
        std::fill(carry_ + carried_, carry_ + 3, std::uint16_t{0});
        carried_ = 0;
        put_pixels(carry_, 1);
    }
    std::fill(frame_.begin() + block_.bytes / 2 + pixels_written_, frame_.end(), std::uint16_t{0});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame_.data());
    return {geometry_, block_.bytes, {bytes, 2 * frame_.size()}};
}

}  // namespace camera_device
