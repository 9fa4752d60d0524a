// Cuts the camera's data stream into frames: recognises a frame's first unit,
// reads its metadata block, gathers the following units and unpacks 12-bit
// packed pixels, into a working buffer sized for the frame the camera
// announced. Used by one acquisition thread; not thread-safe.
#pragma once

#include "camera_device/stream_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace camera_device {

struct Frame_geometry {
    int width = 0;
    int height = 0;

    std::uint64_t pixel_count() const { return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height); }
    std::uint64_t frame_bytes() const { return 2 * pixel_count(); }  // unpacked 16-bit pixels
    bool operator==(const Frame_geometry&) const = default;
};

// A finished frame: the metadata block as sent, then width x height 16-bit pixels.
struct Assembled_frame {
    Frame_geometry geometry;
    std::size_t block_bytes = 0;
    std::span<const std::uint8_t> bytes;  // block_bytes + geometry.frame_bytes()
};

class Frame_assembler {
public:
    // Whether a unit starts a frame: only then is the armed geometry needed.
    static bool starts_frame(Unit unit);
    // Takes one unit, of which the device sent the first `sent` bytes (it may
    // end a transfer short). geometry is the armed frame geometry, used when
    // the unit starts a frame (none: not armed, the frame start is then
    // ignored). A unit short of the bytes its frame needs from it loses the
    // frame: the stream is ignored up to the next frame start. Answers the
    // frame this unit completes; it stays valid until the next call.
    std::optional<Assembled_frame> feed(Unit unit, std::size_t sent, const std::optional<Frame_geometry>& geometry);
    // Whether the unit last fed came right behind the last unit of a frame
    // whose size was known (or behind a drop), without starting one: the
    // first unit of a frame whose start was not recognised (its prefix
    // damaged). The frame's units are followed whether or not it is gathered
    // (a unit cut short loses the frame, not its place in the stream).
    bool unrecognised_start() const { return unrecognised_start_; }
    // Forgets the frame being gathered; the stream is taken to be between
    // frames (dropped up to a quiet stream).
    void drop()
    {
        assembling_ = false;
        units_left_ = 0;
        followed_ = true;
    }

private:
    bool start(Unit unit, std::size_t sent, const Frame_geometry& geometry, const Metadata_block& block);
    void take_pixels(const std::uint16_t* words, std::uint64_t count);
    void take_packed(const std::uint16_t* words, std::uint64_t count);
    void put_pixels(const std::uint16_t* group_words, std::uint64_t groups);
    Assembled_frame finish();

    bool assembling_ = false;
    bool followed_ = false;            // where the stream stands between frames is known
    std::uint64_t units_left_ = 0;     // units still to come of the frame last started
    bool unrecognised_start_ = false;
    Frame_geometry geometry_;
    Metadata_block block_;
    std::uint64_t units_expected_ = 0;
    std::uint64_t units_seen_ = 0;
    std::vector<std::uint16_t> frame_;   // working buffer: block, then pixels
    std::uint64_t pixels_written_ = 0;   // pixels placed behind the block
    std::uint64_t stream_words_left_ = 0;  // image words of the stream still to come
    std::uint16_t carry_[3] = {};        // packed words of a group not yet complete
    int carried_ = 0;
};

}  // namespace camera_device
