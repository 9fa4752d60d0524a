/*
 * Computes a SHA-1 digest. sha1 pads a copy of the message into whole 64-byte blocks and feeds
 * each block in order to compress, which folds it into five 32-bit state words. The digest is
 * those five words written big-endian.
 */
#include "sim/legacy_camera/sha1.h"

#include <vector>

namespace sim::legacy {
namespace {

std::uint32_t rotate(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

void compress(std::array<std::uint32_t, 5>& h, const std::uint8_t* block) {
    std::uint32_t w[80];
    // Loads the block as sixteen big-endian words; only the first term is widened, because a byte
    // shifted by 24 could overflow int, while the shifts by 16 and 8 cannot.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{block[4 * i]} << 24 | block[4 * i + 1] << 16 | block[4 * i + 2] << 8 | block[4 * i + 3];
    // Expands the sixteen words into eighty, each from four earlier words rotated left by one.
    for (int i = 16; i < 80; ++i) w[i] = rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d), k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d, k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d, k = 0xCA62C1D6;
        }
        const std::uint32_t t = rotate(a, 5) + f + e + k + w[i];
        // Shifts the five working words along, so each round's t becomes the next round's a.
        e = d, d = c, c = rotate(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

}  // namespace

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> message) {
    std::vector<std::uint8_t> padded(message.begin(), message.end());
    // Padding is 0x80, then zeros up to 56 mod 64, then the bit length in 8 bytes: a 55-byte
    // message fits one block, while a 56-byte one needs two (128 bytes), and an empty message
    // gives one.
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) padded.push_back(0);
    const std::uint64_t bits = std::uint64_t{message.size()} * 8;
    for (int i = 7; i >= 0; --i) padded.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    std::array<std::uint32_t, 5> h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    for (std::size_t at = 0; at < padded.size(); at += 64) compress(h, &padded[at]);
    std::array<std::uint8_t, 20> digest{};
    // Byte i comes from word i / 4, high byte first: byte 5 is bits 16 to 23 of h[1].
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

}  // namespace sim::legacy
