// 12-bit packed pixels as the camera sends them: three 16-bit words w0, w1, w2
// hold four pixels p0 = w0 & 0xFFF, p1 = (w1 & 0xFF) << 4 | w0 >> 12,
// p2 = (w2 & 0xF) << 8 | w1 >> 8, p3 = w2 >> 4.
//
// Every form converts ceil(words / 3) groups into 4 pixels each and answers
// the pixels written; 0 words or fewer convert nothing. A last group that is
// short of words reads its missing words as 0 (nothing is read beyond
// in[words - 1]). The forms give the same pixels bit for bit. All are pure
// functions: any thread may call them.
#pragma once

#include <cstdint>
#include <span>

namespace camera_device {

using Unpack_12bit_fn = int (*)(std::uint16_t* out, const std::uint16_t* in, int words);

// The fastest form this processor and operating system run, chosen on the first call.
int unpack_12bit(std::uint16_t* out, const std::uint16_t* in, int words);

// The definition: one group at a time.
int unpack_12bit_portable(std::uint16_t* out, const std::uint16_t* in, int words);
// Vector forms; each needs its instruction set.
int unpack_12bit_ssse3(std::uint16_t* out, const std::uint16_t* in, int words);
int unpack_12bit_avx2(std::uint16_t* out, const std::uint16_t* in, int words);

struct Unpack_12bit_form {
    const char* name;
    Unpack_12bit_fn unpack;
    bool supported;  // by this processor and operating system
};

// Every form built, fastest first; the portable form, always supported, last.
std::span<const Unpack_12bit_form> unpack_12bit_forms();

}  // namespace camera_device
