// 12-bit packed samples as the legacy cameras send them: each byte triple
// b0 b1 b2 holds two samples, (b0 << 4) + (b1 & 0x0F) and then (b2 << 4) + (b1 >> 4).
#pragma once

#include "platform/cpu_features.h"

#include <cstddef>
#include <cstdint>

namespace post_processing {

// Bytes of packed data that unpack_12bit reads for n samples: n / 2 whole triples.
constexpr std::size_t packed_12bit_bytes(std::size_t samples) { return samples / 2 * 3; }

// Unpacks n samples from packed_12bit_bytes(n) bytes into out; with an odd n
// the last sample has no triple and becomes 0. The buffers do not overlap.
// Takes the AVX2 form when features allow.
void unpack_12bit(const std::uint8_t* packed, std::uint16_t* out, std::size_t samples,
                  const platform::Cpu_features& features);

}  // namespace post_processing
