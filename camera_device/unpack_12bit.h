// 12-bit packed pixels as the camera sends them: three 16-bit words w0, w1, w2
// hold four pixels p0 = w0 & 0xFFF, p1 = (w1 & 0xFF) << 4 | w0 >> 12,
// p2 = (w2 & 0xF) << 8 | w1 >> 8, p3 = w2 >> 4.
#pragma once

#include <cstdint>

namespace camera_device {

// Converts ceil(words / 3) groups into 4 pixels each and answers the pixels
// written; 0 words or fewer convert nothing. A last group that is short of
// words reads its missing words as 0 (nothing is read beyond in[words - 1]).
int unpack_12bit(std::uint16_t* out, const std::uint16_t* in, int words);

}  // namespace camera_device
