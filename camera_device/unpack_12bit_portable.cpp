/*
 * Unpacks packed 12-bit pixels one three-word group at a time, padding a last short group with
 * zeros.
 */
#include "camera_device/unpack_12bit.h"

namespace camera_device {

namespace {

inline void unpack_group(std::uint16_t* out, std::uint16_t w0, std::uint16_t w1, std::uint16_t w2)
{
    out[0] = static_cast<std::uint16_t>(w0 & 0xFFF);
    out[1] = static_cast<std::uint16_t>((w1 & 0xFF) << 4 | w0 >> 12);
    out[2] = static_cast<std::uint16_t>((w2 & 0xF) << 8 | w1 >> 8);
    out[3] = static_cast<std::uint16_t>(w2 >> 4);
}

}  // namespace

int unpack_12bit_portable(std::uint16_t* out, const std::uint16_t* in, int words)
{
    if (words <= 0)
        return 0;
    int whole = words / 3;
    for (int g = 0; g < whole; ++g)
        unpack_group(out + 4 * g, in[3 * g], in[3 * g + 1], in[3 * g + 2]);
    // Example: 7 words give whole 2 (8 pixels) and rest 1. That one word, with zeros for the
    // others, makes one more group, and the answer is 12.
    int rest = words - 3 * whole;
    if (rest == 0)
        return 4 * whole;
    const std::uint16_t* tail = in + 3 * whole;
    // rest is 1 or 2 here; a missing word reads as 0 instead of past in[words - 1].
    unpack_group(out + 4 * whole, tail[0], rest > 1 ? tail[1] : 0, 0);
    return 4 * (whole + 1);
}

}  // namespace camera_device
