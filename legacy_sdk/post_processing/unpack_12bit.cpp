/*
 * Unpacks 12-bit sample pairs from byte triples, choosing the AVX2 or scalar form by CPU features
 * and zeroing an odd last sample.
 */
#include "legacy_sdk/post_processing/unpack_12bit.h"

#include "legacy_sdk/post_processing/unpack_12bit_forms.h"

namespace post_processing {

void unpack_12bit_scalar(const std::uint8_t* packed, std::uint16_t* out, std::size_t triples)
{
    for (std::size_t t = 0; t < triples; ++t) {
        const unsigned b0 = packed[3 * t];
        const unsigned b1 = packed[3 * t + 1];
        const unsigned b2 = packed[3 * t + 2];
        // Bytes AB CD EF give 0xABD and 0xEFC: b1's low nibble ends the first sample, its high
        // nibble the second.
        out[2 * t] = static_cast<std::uint16_t>((b0 << 4) + (b1 & 0x0F));
        out[2 * t + 1] = static_cast<std::uint16_t>((b2 << 4) + (b1 >> 4));
    }
}

void unpack_12bit(const std::uint8_t* packed, std::uint16_t* out, std::size_t samples,
                  const platform::Cpu_features& features)
{
    const std::size_t triples = samples / 2;
    if (features.avx2)
        unpack_12bit_avx2(packed, out, triples);
    else
        unpack_12bit_scalar(packed, out, triples);
    // With zero samples this is skipped, so out is left untouched.
    if (samples % 2)
        out[samples - 1] = 0;
}

}  // namespace post_processing
