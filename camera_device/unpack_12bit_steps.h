// The loop every vector form of the 12-bit unpacking shares, around its one
// vector step. Included by the vector forms' own translation units only (the
// anonymous namespace gives each its own copy, compiled with its flags).
//
// A Step has: words_used (whole groups it converts), words_read (it may read
// further), pixels (it writes), bytes (its store's width and alignment), and
// store(out, in) / stream(out, in). A large output is written with streaming
// stores, which do not first read the lines they fill; whole groups are then
// converted one by one until the output is aligned for them. What is left
// after the last step goes to the portable form.
#pragma once

#include "camera_device/unpack_12bit.h"

#include <cstdint>
#include <xmmintrin.h>

namespace camera_device {

namespace {

// An output this large does not stay in the cache anyway.
constexpr int streaming_words = 1 << 18;

template <class Step>
int unpack_in_steps(std::uint16_t* out, const std::uint16_t* in, int words)
{
    auto address = reinterpret_cast<std::uintptr_t>(out);
    bool streaming = words >= streaming_words && address % 8 == 0;
    int head_groups = streaming ? static_cast<int>((Step::bytes - address % Step::bytes) % Step::bytes / 8) : 0;
    int pixels = unpack_12bit_portable(out, in, 3 * head_groups);
    int used = 3 * head_groups;
    int steps = words - used >= Step::words_read ? (words - used - Step::words_read) / Step::words_used + 1 : 0;
    if (streaming) {
        for (int k = 0; k < steps; ++k)
            Step::stream(out + pixels + k * Step::pixels, in + used + k * Step::words_used);
        _mm_sfence();
    } else {
        for (int k = 0; k < steps; ++k)
            Step::store(out + pixels + k * Step::pixels, in + used + k * Step::words_used);
    }
    pixels += steps * Step::pixels;
    used += steps * Step::words_used;
    return pixels + unpack_12bit_portable(out + pixels, in + used, words - used);
}

}  // namespace

}  // namespace camera_device
